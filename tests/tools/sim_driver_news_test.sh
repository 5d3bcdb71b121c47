#!/bin/sh
# sim_driver_news_test.sh DRIVER GENERATOR: in the sample data folder the town's world composes its
# news: the first gag at once, the date news of 1.7.1955 on the ticker and of 1.1.1960 as a
# newspaper page with its picture, read in order of their ticks; two runs print the same news and
# hash; the rail line's two stations are in the news. In a folder without a news file nothing is
# composed and the hash differs.
set -eu
driver="$1"
generator="$2"
fails=0
. "$(dirname "$0")/sim_driver_checks.sh"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$generator" "$folder/sample" >/dev/null
mkdir "$folder/empty"

cd "$folder/sample"
out=$("$driver" run town 100000 2>/dev/null)
expect "news1.tick 1" "date 26.5.1977"
status=0
printf '%s\n' "$out" | awk -F= '
    { v[$1] = $2 }
    $2 == "SUMMER OF 1955" { summer = $1 }
    $2 == "HAPPY 1960!" { year = $1 }
    END {
      if (!(v["news"] >= 4)) { print "too little news"; bad = 1 }
      if (summer == "" || v[substr(summer, 1, index(summer, ".")) "tick"] != 20060) {
        print "no ticker line for 1.7.1955"; bad = 1
      }
      if (year == "" || substr(year, length(year) - 3) != "page") { print "no page for 1.1.1960"; bad = 1 }
      p = substr(year, 1, index(year, ".")) "picture"
      if (v[p] != "newspaper\\NEWYEAR.BMP") { print "the page has no picture: " v[p]; bad = 1 }
      for (i = 2; i <= v["news"]; i++)
        if (v["news" i ".tick"] < v["news" (i - 1) ".tick"]) { print "news out of order"; bad = 1 }
      exit bad
    }' || status=$?
judged "$status" "news of the town"
again run town 100000
hash=$(printf '%s\n' "$out" | sed -n 's/^hash=//p')

rail=$("$driver" run rail-line 100000 2>/dev/null)
for town in ALDERBY BRAMWICK; do
  printf '%s\n' "$rail" | grep -q "^news[0-9]*\.ticker=STATION AT $town\$" || {
    echo "no news of the station at $town"
    fails=$((fails + 1))
  }
done

cd "$folder/empty"
out=$("$driver" run town 100000 2>/dev/null)
expect "news 0"
if [ "$(printf '%s\n' "$out" | sed -n 's/^hash=//p')" = "$hash" ]; then
  echo "the news made no difference to the hash"
  fails=$((fails + 1))
fi

[ "$fails" -eq 0 ]
