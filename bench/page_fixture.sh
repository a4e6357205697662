#!/bin/sh
# The page's fixture: 20 trivial pilot files (bench/page_pilot.c built 20 ways: pilots that
# drop, climb, sink to the floor, sink and fidget there until the 300 s limit, steer, fail with a
# signal or an exit, two identical twins, one with a long name of markup, UTF-8 and a byte that
# is not UTF-8), flown over MAPS maps (default 1000) by quarn_batch with replays, pilot logs
# and the contest pages.
#
# usage: bench/page_fixture.sh BUILD_DIR OUT_DIR [MAPS] [JOBS]
#   BUILD_DIR: a build tree (its arena/ holds quarn_batch); OUT_DIR is made afresh.
# Then bench/page_bench.py OUT_DIR measures the pages (sizes, render times).
set -eu
build=$(cd "$1" && pwd)
out=$2
maps=${3:-1000}
jobs=${4:-2}
here=$(cd "$(dirname "$0")" && pwd)
api="$here/../plugin_api"
rm -rf "$out"
mkdir -p "$out"
cp -r "$build/arena/." "$out/"
rm -f "$out"/*.so
cd "$out"

pilot() {  # file behaviour limit name
    cc -std=c11 -O2 -fPIC -shared -fvisibility=hidden -I"$api" -DBEHAVIOUR="$2" -DLIMIT="$3" \
        -DPILOT_NAME="\"$4\"" -o "$1" "$here/page_pilot.c"
}
pilot drop.so 0 0 "Drop"
pilot climb.so 2 0 "Climb"
pilot sink_05.so 1 0.5f "Sink 0.5"
pilot sink_10.so 1 1.0f "Sink 1.0"
pilot sink_20.so 1 2.0f "Sink 2.0"
pilot fidget_10.so 8 1.0f "Fidget 1.0"
pilot fidget_30.so 8 3.0f "Fidget 3.0"
pilot drift_10.so 3 1.0f "Drift 1.0"
pilot drift_30.so 3 3.0f "Drift 3.0"
pilot seek_10.so 4 1.0f "Seek 1.0"
pilot seek_20.so 4 2.0f "Seek 2.0"
pilot seek_30.so 4 3.0f "Seek 3.0"
pilot seek_60.so 4 6.0f "Seek 6.0"
pilot segfault.so 5 1.5f "Segfault"
pilot quit.so 6 1.5f "Quit"
pilot chatter.so 7 1.5f "Chatter"
pilot twin_a.so 1 1.5f "Twin"
cp twin_a.so twin_b.so
pilot sink_15.so 1 1.5f "Sink 1.5"
pilot long_name.so 1 3.0f \
    "<b>L\\303\\266ng &amp; \\\"quoted\\\" \\377 pilot</b> whose name goes on and on past every column"
ls ./*.so | wc -l | xargs echo "pilots:"

start=$(date +%s)
./quarn_batch --seeds "1-$maps" --jobs "$jobs" --replays replays --pilot-logs pilot-logs \
    --html page.html --csv results.csv --jsonl contest.jsonl --quiet > summary.txt
end=$(date +%s)
echo "flown and written in $((end - start)) s"
cat summary.txt
# The pages alone, written again from the JSON lines and the replays (the maps' paths come from
# flying each replay again).
start=$(date +%s)
./quarn_batch merge --html merged.html --replays replays --quiet contest.jsonl > /dev/null
end=$(date +%s)
echo "pages written again by merge in $((end - start)) s"
cmp -s page.html "$(sed 's/merged-maps/page-maps/g' merged.html > merged_as_page.html && echo merged_as_page.html)" &&
    echo "the merge wrote the same front page"
