#!/bin/sh
# make_sample_data_test.sh GENERATOR: the sample step of the run scripts ("--only-missing") writes
# every file into an empty folder, the same bytes as a fresh run but for the ini files, which name
# their own folder. Later starts write only what the folder lacks: files an author saved over (the
# house, the bus, a mesh) and a dangling link in a file's place stay as they are through two more
# starts (brumin's and vadrel's), while a removed file and a removed folder come back. A file in
# the place of a folder stops the step with a message and stays. A run without the option writes
# everything afresh. An option or an empty argument where a folder belongs gets the usage line,
# before anything else; so does a folder the ini files cannot name so that the programs find it (a
# line break or a "\" in its path, a path longer than the programs take), with a word why, and
# nothing is written. A dangling link as the folder is refused with a word naming the link.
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

# Folders the ini files cannot name, given as the folder's name in the current folder. The
# programs take a base folder as long as the longest path the system takes (4095 characters): the
# whole path counts, and a longer one is refused before any folder is made.
cr=$(printf '\r')
lf=$(printf '\nx')
lf=${lf%x}
part=$(printf '%0200d' 0)
long=$part
while [ $((${#tmp} + 6 + ${#long})) -le 4095 ]; do long="$long/$part"; done
for name in "line${lf}break" "ends-in-cr$cr" "a${cr}cr" "${lf}" 'back\slash' "$long"; do
  for option in "" --only-missing; do
    status=0
    err=$(cd "$tmp/here" && "$generator" "$name" $option 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 2 ] || fail "the folder '$name' $option gave status $status"
    case "$err" in
      "make_sample_data: the folder's path "*"usage:"*) ;;
      *) fail "the folder '$name' $option is refused without a word why: $err" ;;
    esac
    [ -z "$(ls -A "$tmp/here")" ] || fail "the folder '$name' $option was written: $(ls -A "$tmp/here")"
    rm -rf "$tmp/here" && mkdir "$tmp/here"
  done
done
# A folder beyond the 255 characters a record keeps is named whole by the ini files.
fits="$part/$part"
(cd "$tmp/here" && "$generator" "$fits" --only-missing >/dev/null 2>&1) || fail "a folder of 401 characters was refused"
[ "$(cat "$tmp/here/$fits/vadrel.ini")" = "$(printf '%s\r' "$tmp/here/$fits")" ] || fail "vadrel.ini does not name the long folder"
rm -rf "$tmp/here" && mkdir "$tmp/here"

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

# Without the option every file is written afresh: the way to the generator's own sample again.
"$generator" "$tmp/sample" >/dev/null 2>&1
for f in buildings/samplehouse.bif vehicles/samplebus.vif vehicles/samplebus.msh2 vehicles/samplebus.mas; do
  cmp -s "$tmp/fresh/$f" "$tmp/sample/$f" || fail "a fresh run left $f as the author saved it"
done

[ "$fails" -eq 0 ]
