# Plays the window game with real input events (xdotool on an X display, usually Xvfb) and watches it
# through the state report the window rewrites four times a second (--report). Sourced by
# scripts/check-window-sound and scripts/window-patrol; they set GAME, WORK and REPORT_VALUE first.
#   GAME          the police-patrol executable
#   WORK          a scratch folder: data/, report.json, game.out, screenshots
#   REPORT_VALUE  the report_value tool (tests/tools/report_value.cpp)

report="$WORK/report.json"
game_pid=

say() { echo "$(basename "$0"): $*"; }
fail() {
  echo "$(basename "$0"): $*" >&2
  [ -f "$WORK/game.out" ] && grep -v '^ALSA lib' "$WORK/game.out" | tail -20 >&2
  stop_game
  exit 1
}

# Starts the game on $DISPLAY with a fresh data folder; extra arguments go to the game.
start_game() {
  rm -f "$report"
  "$GAME" --data-dir "$WORK/data" --report "$report" "$@" >"$WORK/game.out" 2>&1 &
  game_pid=$!
  local i
  for i in $(seq 1 600); do
    [ -s "$report" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its first report"
    sleep 0.1
  done
  [ -s "$report" ] || fail "no report from the window in 60 s"
  # Keys go to the focused window; without a window manager nothing gives the focus but us.
  local window
  window=$(xdotool search --sync --limit 1 --name "Police Patrol") || fail "no game window on $DISPLAY"
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}

# The game quits as on the window's close (SDL turns the TERM into it); it writes its last report.
stop_game() {
  [ -n "$game_pid" ] || return 0
  kill -TERM "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  game_pid=
}

value() { "$REPORT_VALUE" "$report" "$1" 2>/dev/null; }

# holds PATH OP NUMBER|true|false|"text": the report's value compares so.
holds() {
  local got
  got=$(value "$1") || return 1
  awk -v a="$got" -v op="$2" -v b="$3" 'BEGIN {
    if (a ~ /^-?[0-9.e+-]+$/ && b ~ /^-?[0-9.e+-]+$/) { a += 0; b += 0 }
    if (op == "==") exit !(a == b); if (op == "!=") exit !(a != b)
    if (op == "<") exit !(a < b);   if (op == "<=") exit !(a <= b)
    if (op == ">") exit !(a > b);   if (op == ">=") exit !(a >= b)
    exit 1 }'
}

# wait_until PATH OP VALUE SECONDS: fails the run when it does not hold in time (real seconds).
wait_until() {
  local tries=$(($4 * 10)) i
  for i in $(seq 1 "$tries"); do
    holds "$1" "$2" "$3" && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended waiting for $1 $2 $3"
    sleep 0.1
  done
  fail "waited $4 s for $1 $2 $3; it is $(value "$1")"
}

# hold_until KEY PATH OP VALUE SECONDS: keeps KEY down until the report says so.
hold_until() {
  local key=$1
  shift
  xdotool keydown "$key"
  wait_until "$@"
  xdotool keyup "$key"
}

press() { xdotool key --delay 60 "$1"; }
click_at() { xdotool mousemove "$1" "$2" click 1; }
shot() { command -v import >/dev/null && import -window root "$WORK/$1.png"; }

# From the menu through the garage into the city, by the buttons a player clicks.
enter_city() {
  wait_until scene == Menu 60
  sleep 1
  press Return
  wait_until scene == garage 60
  press Return
  wait_until traffic.startupDone == true 120
}

# Walks the officer from the station yard to the police car's door and gets in. At seed 1 the officer
# starts at x 36 with the camera behind, looking +z (A walks towards -x, W towards +z); the car stands
# at x 15.5, z 51.15, its door on the -x side.
walk_to_car_and_enter() {
  hold_until a player.position.0 '<' 14.3 60
  hold_until w player.aroundCar == true 60
  press e
  wait_until player.inCar == true 10
  wait_until player.canEnterCar == true 20
}
