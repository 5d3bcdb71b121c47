#!/bin/sh
# make_sample_data_test.sh GENERATOR: the sample step of the run scripts ("--only-missing") writes
# every file into an empty folder, the same bytes as a fresh run but for the ini files, which name
# their own folder. Later starts write only what the folder lacks: files an author saved over (the
# house, the bus, a mesh) and a dangling link in a file's place stay as they are through two more
# starts (brumin's and vadrel's), while a removed file and a removed folder come back. A file in
# the place of a folder stops the step with a message and stays. A run without the option writes
# everything afresh. An option or an empty argument where a folder belongs gets the usage line,
# before anything else; so does a folder the ini files cannot name so that the programs find it (a
# line break or a "\" in its path) or the system cannot hold with the sample below it (a folder name
# longer than it takes, a path so long that the sample's deepest file would be longer than the
# longest path it takes), with a word why, and nothing is written; the longest folder taken gets
# the whole sample. A dangling link or a loop of links as the folder is refused with a word naming
# the link, and so is a folder in a read-only folder (also for root, as a save is), writing nothing.
set -eu
generator="$1"
fails=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "$1"
  fails=$((fails + 1))
}

"$generator" "$tmp/fresh" >/dev/null 2>&1
"$generator" "$tmp/sample" --only-missing >/dev/null 2>&1
for ini in vadrel.ini brumin.ini; do
  [ "$(cat "$tmp/sample/$ini")" = "$(printf '%s\r' "$tmp/sample")" ] || fail "$ini does not name its folder"
done
diff -r -x '*.ini' "$tmp/fresh" "$tmp/sample" >/dev/null || fail "an empty folder gets other files than a fresh run"

# An author's saves, and what they removed or put in a file's place.
for f in buildings/samplehouse.bif vehicles/samplebus.vif vehicles/samplebus.msh2; do
  printf 'saved by the author: %s\n' "$f" >"$tmp/sample/$f"
done
rm "$tmp/sample/vehicles/samplebus.mas"
ln -s "$tmp/nowhere.mas" "$tmp/sample/vehicles/samplebus.mas"
rm "$tmp/sample/gfx/hwall.bmp"
rm -r "$tmp/sample/sfx"

for start in brumin vadrel; do
  out=$("$generator" "$tmp/sample" --only-missing 2>/dev/null) || fail "the $start start's sample step failed"
  for f in buildings/samplehouse.bif vehicles/samplebus.vif vehicles/samplebus.msh2; do
    [ "$(cat "$tmp/sample/$f")" = "saved by the author: $f" ] || fail "$f was written over at the $start start"
  done
  [ -L "$tmp/sample/vehicles/samplebus.mas" ] || fail "the link was replaced at the $start start"
  [ ! -e "$tmp/nowhere.mas" ] || fail "a file was written through the dangling link at the $start start"
  for f in gfx/hwall.bmp sfx/horn8.wav sfx/bell16.wav sfx/engine_twopart.wav; do
    cmp -s "$tmp/fresh/$f" "$tmp/sample/$f" || fail "$f did not come back at the $start start"
  done
  [ -z "$(find "$tmp/sample" -name '.make_sample_data*')" ] || fail "the $start start left its work folder"
done
case "$out" in
  *": 0 files added, "*) ;;
  *) fail "the last start reports: $out" ;;
esac

# A file where a folder of the sample should be.
mkdir "$tmp/blocked"
printf 'not a folder\n' >"$tmp/blocked/gfx_hi"
status=0
err=$("$generator" "$tmp/blocked" --only-missing 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "a file in a folder's place gave status $status"
case "$err" in
  *gfx_hi*) ;;
  *) fail "the message does not name gfx_hi: $err" ;;
esac
[ "$(cat "$tmp/blocked/gfx_hi")" = "not a folder" ] || fail "the file in the folder's place changed"
[ -z "$(find "$tmp/blocked" -name '.make_sample_data*')" ] || fail "the failed step left its work folder"

# An option where a folder belongs, or an empty folder (an unset variable in a script), gets the
# usage and writes nothing: the current folder, where the folders named here would be, stays
# empty. Each row is the arguments as the shell quotes them.
mkdir "$tmp/here"
for args in "--help" "-h" "--only-missing" "base --fuzz-corpus --help" \
            "''" "'' --only-missing" "'' --fuzz-corpus corpus" "base --fuzz-corpus ''"; do
  status=0
  err=$(cd "$tmp/here" && eval "set -- $args" && "$generator" "$@" 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 2 ] || fail "make_sample_data $args gave status $status"
  case "$err" in
    usage:*) ;;
    *) fail "make_sample_data $args does not start with its usage: $err" ;;
  esac
  if [ -n "$(ls -A "$tmp/here")" ]; then
    fail "make_sample_data $args wrote: $(ls -A "$tmp/here" | tr "\n" " ")"
    rm -rf "$tmp/here" && mkdir "$tmp/here"
  fi
done

# Folders the ini files cannot name, or the system cannot hold with the sample below them, given as
# the folder's name in the current folder. The whole path counts; the longest the generator takes
# is the number its refusal of a longer one names.
cr=$(printf '\r')
lf=$(printf '\nx')
lf=${lf%x}
# A name of `length` characters in folders of 200, for a path of `1 + length` after "$tmp/here".
name_of() {
  n="" rest=$1
  while [ "$rest" -gt 201 ]; do n="$n$(printf '%0200d' 0)/" rest=$((rest - 201)); done
  echo "$n$(printf "%0${rest}d" 0)"
}
err=$("$generator" "/$(name_of 4200)" 2>&1 >/dev/null) || true
longest=$(echo "$err" | sed -n 's/.*a folder of at most \([0-9]*\).*/\1/p')
[ -n "$longest" ] && [ "$longest" -gt 3900 ] && [ "$longest" -lt 4095 ] || fail "the longest folder taken is not said: $err"
long=$(name_of $((longest + 1 - ${#tmp} - 6)))
for name in "line${lf}break" "ends-in-cr$cr" "a${cr}cr" "${lf}" 'back\slash' "$long" "$(printf '%0256d' 0)" \
            "a/$(printf '%0256d' 0)/b"; do
  for option in "" --only-missing; do
    status=0
    err=$(cd "$tmp/here" && "$generator" "$name" $option 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 2 ] || fail "the folder '$name' $option gave status $status"
    case "$err" in
      "make_sample_data: "*"usage:"*) ;;
      *) fail "the folder '$name' $option is refused without a word why: $err" ;;
    esac
    [ -z "$(ls -A "$tmp/here")" ] || fail "the folder '$name' $option was written: $(ls -A "$tmp/here")"
    rm -rf "$tmp/here" && mkdir "$tmp/here"
  done
done
# The longest folder taken, far beyond the 255 characters a record keeps, gets the whole sample
# either way, and the ini files name it whole.
fits=$(name_of $((longest - ${#tmp} - 6)))
for option in "" --only-missing; do
  (cd "$tmp/here" && "$generator" "$fits" $option >/dev/null 2>&1) || fail "the longest folder $option was refused"
  [ "$(cat "$tmp/here/$fits/vadrel.ini")" = "$(printf '%s\r' "$tmp/here/$fits")" ] || fail "vadrel.ini does not name the longest folder"
  diff -r -x '*.ini' "$tmp/fresh" "$tmp/here/$fits" >/dev/null || fail "the longest folder $option got another sample"
  rm -rf "$tmp/here" && mkdir "$tmp/here"
done

# A dangling link as the folder: refused, naming the link, and nothing written where it leads.
ln -s "$tmp/nowhere" "$tmp/dangling"
for option in "" --only-missing; do
  status=0
  err=$("$generator" "$tmp/dangling" $option 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 1 ] || fail "the dangling link $option gave status $status"
  case "$err" in
    *"$tmp/dangling is a link to $tmp/nowhere, which does not exist"*) ;;
    *) fail "the dangling link $option is refused without a word naming it: $err" ;;
  esac
  [ -L "$tmp/dangling" ] && [ ! -e "$tmp/nowhere" ] || fail "the dangling link $option was followed or replaced"
done
# A link that leads round to itself, as the folder or above it.
ln -s "$tmp/loop2" "$tmp/loop1"
ln -s "$tmp/loop1" "$tmp/loop2"
for folder in "$tmp/loop1" "$tmp/loop1/below"; do
  for option in "" --only-missing; do
    status=0
    err=$("$generator" "$folder" $option 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 1 ] || fail "the loop of links $folder $option gave status $status"
    case "$err" in
      *"$tmp/loop1 is a link that leads round in a loop of links"*) ;;
      *) fail "the loop of links $folder $option is refused without a word naming it: $err" ;;
    esac
  done
done

# A folder its owner made read-only takes no sample, neither as the folder nor above it.
mkdir -p "$tmp/protected/sample"
chmod a-w "$tmp/protected/sample" "$tmp/protected"
for folder in "$tmp/protected/new" "$tmp/protected/new/below" "$tmp/protected/sample"; do
  for option in "" --only-missing; do
    status=0
    err=$("$generator" "$folder" $option 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 1 ] || fail "the folder $folder in a read-only folder $option gave status $status"
    case "$err" in
      *"the folder $tmp/protected"*" is read-only"*) ;;
      *) fail "the folder $folder in a read-only folder $option is refused without a word why: $err" ;;
    esac
  done
done
[ "$(cd "$tmp/protected" && find . | sort | tr '\n' ' ')" = ". ./sample " ] || fail "a read-only folder was written in"
chmod u+w "$tmp/protected/sample" "$tmp/protected"

# Without the option every file is written afresh: the way to the generator's own sample again.
"$generator" "$tmp/sample" >/dev/null 2>&1
for f in buildings/samplehouse.bif vehicles/samplebus.vif vehicles/samplebus.msh2 vehicles/samplebus.mas; do
  cmp -s "$tmp/fresh/$f" "$tmp/sample/$f" || fail "a fresh run left $f as the author saved it"
done

[ "$fails" -eq 0 ]
