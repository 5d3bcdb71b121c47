#!/bin/sh
# sim_driver_replay_test.sh DRIVER: a generated replay of 400 command messages (curves, routers,
# crossings, street extensions, station tracks, depots, signals, removals) runs through the command
# queue of the calendar game with no fatal stop: every message ran, ways, depots and signals stand,
# and two runs print the same hash. The generator draws the same file from the same seed, and the
# file replays to what the generator's own run left; its building removals take standing buildings. A refused rebuild, the
# removal of a switch with a leg still being built, a street extended at the pick after a crossing
# whose far road went, and forty short replays of other seeds run to their end. Lines the replay cannot read are refused with status 2
# and a message naming the file and the line.
set -eu
driver="$1"
fails=0
. "$(dirname "$0")/sim_driver_checks.sh"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# replayed WHAT FILE: out := what the replay of FILE prints; a replay that fails is reported by WHAT.
replayed() {
  out=$("$driver" replay "$2" 2>"$dir/stderr") || {
    echo "the replay of $1 failed:"
    cat "$dir/stderr"
    fails=$((fails + 1))
  }
}

"$driver" replay-gen 11 400 >"$dir/replay.txt"
if [ "$(grep -vc '^#' "$dir/replay.txt")" -ne 400 ]; then
  echo "the generator did not print 400 messages"
  fails=$((fails + 1))
fi
if [ "$("$driver" replay-gen 11 400)" != "$(cat "$dir/replay.txt")" ]; then
  echo "the generator drew another file from the same seed"
  fails=$((fails + 1))
fi

replayed "the generated file" "$dir/replay.txt"
expect "commands 400" "pending 0"
if grep -q "FATAL" "$dir/stderr"; then
  echo "the replay ran into a fatal stop:"
  cat "$dir/stderr"
  fails=$((fails + 1))
fi
status=0
printf '%s\n' "$out" | awk -F= '
    { v[$1] = $2 }
    END {
      bad = 0
      if (v["ways"] < 50) { print "hardly any ways stand"; bad = 1 }
      if (v["signals"] < 2) { print "no signal stands"; bad = 1 }
      if (v["depots"] < 1) { print "no depot stands"; bad = 1 }
      if (v["hash"] !~ /^[0-9a-f]+$/ || length(v["hash"]) != 16) { print "no hash"; bad = 1 }
      exit bad
    }' || status=$?
judged "$status" "counts after the replay"
again replay "$dir/replay.txt"
for command in 8 11; do
  if [ "$(awk -v c="$command" '$3 == c' "$dir/replay.txt" | wc -l)" -eq 0 ]; then
    echo "the generator drew no command $command"
    fails=$((fails + 1))
  fi
done
# The file holds the choices the generator's run made: replayed, it leaves what that run left.
seeded=$("$driver" replay-seeds 11 11 400 2>/dev/null | tail -n 1)
for pair in "ways" "depots" "signals" "tick"; do
  value=$(printf '%s\n' "$out" | sed -n "s/^$pair=//p")
  case " $seeded " in
    *" $pair=$value "*) ;;
    *) printf 'the replay of the generated file left %s=%s, the generator'"'"'s run: %s\n' "$pair" "$value" "$seeded"
       fails=$((fails + 1)) ;;
  esac
done
# Without its building removals the same file leaves more buildings standing: at least one more
# for every three removals (a guessed index would hardly ever name a building).
awk '$3 != 21' "$dir/replay.txt" >"$dir/kept.txt"
removals=$(awk '$3 == 21' "$dir/replay.txt" | wc -l)
kept=$("$driver" replay "$dir/kept.txt" 2>/dev/null | sed -n 's/^buildings=//p')
standing=$(printf '%s\n' "$out" | sed -n 's/^buildings=//p')
if [ -z "$kept" ] || [ "$removals" -eq 0 ] || [ $((3 * (kept - standing))) -lt "$removals" ]; then
  echo "$removals building removals took hardly any building away ($standing standing with them, $kept without)"
  fails=$((fails + 1))
fi

# A rebuild whose track would end on a connect that already joins two ways: a switch from
# (3200, 3200) towards (3500, 3200) and (3800, 2900), a double track from (3500, 3500) to
# (2600, 2600) whose middle connect falls on the switch's first end, and the rebuild of the switch.
# The rebuild is refused and the switch stays: seven ways after the replay as before it.
cat >"$dir/rebuild.txt" <<'EOF'
1 511 4 0000000000004845000000000000484500c05a45000000000000484500806d450000000000403545
1 518 3 0100000100c05a450000000000c05a45008022450000000000802245
1 1775 15 00000000000048450000c84300403545000000000000c8c300009643
EOF
replayed "the rebuild" "$dir/rebuild.txt"
expect "commands 3" "pending 0" "ways 7" "tick 1775"

# Depots and a switch whose legs are finished one by one: nine depot commands (five depots are
# built), and a switch laid at tick 197 whose first leg is still being built at tick 309, when the
# removal of its second leg, only planned, runs. The whole switch goes at once; the replay runs to
# its end with its depots standing.
cat >"$dir/switch.txt" <<'EOF'
1 6 4 000000000000fa44000000000020804500c00f450000000000208045008022450000000000806d45
1 12 3 01010000008022450000000000806d450080d4440000000000004845
2 15 3 00000000008022450000000000600646004035450000000000600646
1 15 3 01000000004035450000000000c05a4500c05a450000000000004845
1 15 20 0a
1 19 9 070000000000fa440000000000208045
1 52 4 0000000000c00f450000000000208045008022450000000000208045004035450000000000806d45
1 52 3 0000000000409c450000000000e0dd450000af450000000000c0c145
1 52 3 0100000000403545000000000080224500c00f450000000000004845
1 54 3 01000000000048450000000000806d45000048450000000000004845
1 54 9 0700000000806d450000000000004845
1 57 20 1d00000001
1 57 3 0100000100802245000000000020804500c05a450000000000808945
1 57 9 0700000000e092450000000000403545
1 63 3 0100000000c05a450000000000004845008089450000000000004845
1 66 20 1300000001
1 66 4 0000000000806d450000000000004845002080450000000000004845008089450000000000c05a45
1 66 9 07000000000048450000000000806d45
1 68 3 01000001002080450000000000a0a54500409c45000000000060b845
1 99 3 0000000000806d45000000000000fa45004035450000000000b00146
1 99 3 01000000004035450000000000c05a45008022450000000000208045
1 101 3 00000000004035450000000000e0dd4500c05a45000000000080d445
1 101 3 0000000000806d450000000000201946000048450000000000d01d46
1 104 3 0000000000c00f4500000000007014460000fa440000000000600646
1 105 9 07000000004035450000000000802245
2 108 3 0101000000802245000000000020804500c00f450000000000c05a45
1 108 4 0000000000a0a5450000000000e092450000af450000000000e092450060b8450000000000409c45
1 110 3 0000000000208045000000000000fa4500e092450000000000b00146
1 114 3 01010001002080450000000000004845008089450000000000c05a45
2 114 3 0000000000c00f450000000000c00f46000048450000000000c00f46
1 164 20 36
2 193 3 0100000000409c4500000000000048450000af450000000000c05a45
1 193 20 3e
1 193 9 0700010000c00f450000000000208045
1 197 4 0000000000808945000000000000484500e09245000000000000484500409c450000000000c05a45
1 198 3 0100000000a0a5450000000000a0a5450000af450000000000e09245
1 202 20 37
1 256 3 0000000000c00f450000000000a0f0450000af440000000000a0f045
2 256 3 01010000000048450000000000409c45008022450000000000808945
1 260 20 1500000001
1 263 20 26
1 309 20 6300000001
EOF
replayed "the switch removal" "$dir/switch.txt"
expect "commands 42" "pending 0" "ways 96" "depots 5" "tick 309"

# A street extended at the pick after a road was drawn across another street to the end of a road
# that was removed at once: the pick starts afresh and makes its T-crossing (six messages).
cat >"$dir/extension.txt" <<'EOF'
# street S (ways 1, 2) along z 6800 from x 2000 to 2600
1 2 3 000000000000fa44000000000080d44500802245000000000080d445
# road W (way 3) from (2300, 7400) to (2300, 7100)
1 2 3 0000000000c00f45000000000040e74500c00f450000000000e0dd45
# street S2 (ways 4, 5) along z 7700
1 2 3 000000000000fa440000000000a0f045008022450000000000a0f045
# a road from (2300, 6500) across S to W's end (2300, 7100), way 1: an X crossing
1 120 11 0000000000c00f450000000000e0dd4500c00f45000000000020cb4501
# W removed at once
1 140 20 03
# at the pick: the ray falls on S2 at (2300, 7700), target (2300, 8000): a T crossing
1 150 8 0000000000c00f450000c8430040e745000000000000c8c30000964300c00f45000000000000fa45
EOF
replayed "the extension at the pick" "$dir/extension.txt"
expect "commands 6" "pending 0" "ways 13" "tick 150"

# Many short generated replays, one process: each runs to its end.
out=$("$driver" replay-seeds 1 40 150 2>"$dir/stderr") || {
  printf 'a generated replay failed after:\n%s\n' "$(printf '%s\n' "$out" | tail -n 1)"
  grep FATAL "$dir/stderr"
  fails=$((fails + 1))
}
if [ "$(printf '%s\n' "$out" | grep -c ' commands=150 pending=0 ')" -ne 40 ]; then
  echo "not every generated replay ran its 150 messages"
  fails=$((fails + 1))
fi
refused replay-seeds 1 40
refused replay-seeds 5 4 10

# Each malformed line is refused with the file's name and its line number.
check_refused() {
  printf '1 5 20 0100000000\n%s\n' "$1" >"$dir/bad.txt"
  status=0
  "$driver" replay "$dir/bad.txt" >"$dir/out" 2>"$dir/err" || status=$?
  if [ "$status" -ne 2 ] || ! grep -q "bad.txt:2: $2" "$dir/err" || [ -s "$dir/out" ]; then
    printf "'%s' was not refused with status 2 and '%s' (status %s):\n" "$1" "$2" "$status"
    cat "$dir/err"
    fails=$((fails + 1))
  fi
}
check_refused "1 5 20" "expected PLAYER DUETICK COMMAND PAYLOAD, found 3 fields"
check_refused "1 5 20 01 02" "expected PLAYER DUETICK COMMAND PAYLOAD, found 5 fields"
check_refused "0 5 20 01" "the player \"0\" is not a whole number 1..10"
check_refused "11 5 20 01" "the player \"11\" is not a whole number 1..10"
check_refused "-1 5 20 01" "the player \"-1\" is not a whole number 1..10"
check_refused "1 0 20 01" "the due tick \"0\" is not a whole number"
check_refused "1 100000001 20 01" "the due tick \"100000001\" is not a whole number"
check_refused "1 5x 20 01" "the due tick \"5x\" is not a whole number"
check_refused "1 5 65536 01" "the command \"65536\" is not a whole number 0..65535"
check_refused "1 5 20 012" "the payload is not 1 to 1000 bytes"
check_refused "1 5 20 0g" "the payload is not 1 to 1000 bytes"
check_refused "1 5 20 $(printf '%02002d' 0)" "the payload is not 1 to 1000 bytes"

# More messages in one tick than the queue holds.
: >"$dir/full.txt"
for i in $(seq 1 51); do echo "1 3 20 0$((i % 10))" >>"$dir/full.txt"; done
status=0
"$driver" replay "$dir/full.txt" >/dev/null 2>"$dir/err" || status=$?
if [ "$status" -ne 2 ] || ! grep -q "full.txt:51: more than 50 messages are due at tick 3" "$dir/err"; then
  echo "51 messages due in one tick were not refused (status $status):"
  cat "$dir/err"
  fails=$((fails + 1))
fi

# Comments, blank lines and a CRLF line are read; a file that cannot be read is refused.
printf '# a comment\n\n  1 2 20 01\r\n' >"$dir/ok.txt"
out=$("$driver" replay "$dir/ok.txt" 2>/dev/null) || { echo "a file with comments was refused"; fails=$((fails + 1)); }
expect "commands 1" "pending 0" "tick 2"
refused replay "$dir/missing.txt"
refused replay
refused replay-gen 1
refused replay-gen x 10

[ "$fails" -eq 0 ]
