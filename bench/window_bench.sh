#!/bin/sh
# Frame times of the window at 1280x720 in the default city under Xvfb and Mesa's software rasteriser:
# the 3D pass and the HUD timed apart, median and slowest 1 %, for each quality level and by night.
#   bench/window_bench.sh [DISPLAY_NUMBER] [FRAMES]   (release build; results in bench/results/)
set -eu
display=${1:-99}
frames=${2:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
game="$root/build/release/police-patrol"
out="$root/bench/results"
data=$(mktemp -d)
# A display already served (a session's own Xvfb) is used as it is.
if [ -e "/tmp/.X11-unix/X$display" ]; then
    trap 'rm -rf "$data"' EXIT
else
    Xvfb ":$display" -screen 0 1280x720x24 >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb; rm -rf "$data"' EXIT
    sleep 1
fi
for run in "high 2 day" "medium 1 day" "low 0 day" "high_night 2 night"; do
    set -- $run
    DISPLAY=":$display" "$game" --data-dir "$data" --screenshot "$data/shot.png" --frames "$frames" \
        --quality "$2" --time-of-day "$3" --frame-times "$out/window_$1.json" >/dev/null
    echo "$1: $(tr -d '\n' < "$out/window_$1.json")"
done
