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
  # A first visit opens the officer selection, whose Enter chooses the officer; the start panel's Enter
  # then starts the patrol.
  for _ in 1 2 3; do
    holds scene == garage && break
    press Return
    sleep 2
  done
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

# Pixels of the report (origin bottom left) to the X display's (origin top left).
x_of() { echo "$1" | tr -d '[]' | awk -F, '{printf "%d", $1}'; }
y_of() { echo "$1" | tr -d '[]' | awk -F, -v h="${HEIGHT:-720}" '{printf "%d", h - $2}'; }
# The pointer comes to rest first: a jump and a press in one frame would read as a drag, not a tap.
click_pixel() { xdotool mousemove "$(x_of "$1")" "$(y_of "$1")"; sleep 0.3; xdotool click 1; }

# click_button LABEL: the shown, usable button with that label, by the mouse.
click_button() {
  local i pixel
  for i in $(seq 1 50); do
    pixel=$("$REPORT_VALUE" "$report" onScreen.buttons "label=$1" pixel 2>/dev/null) && break
    sleep 0.1
  done
  [ -n "$pixel" ] || fail "no usable \"$1\" button on the screen"
  click_pixel "$pixel"
}

# walk_to X Z METRES [PATH]: the officer walks by the keys, relative to the view, until within METRES of
# the point (or PATH reads true); a key held for up to a second and a half (less when near), looking again
# between them. A step that got nowhere (a car, a fence or a wall in the way) tries the other axis next,
# then backs off along one axis and the other, so a corner between a wall and a vehicle lets go.
walk_to() {
  local i step last="" stuck=0
  for i in $(seq 1 600); do
    [ -n "${4:-}" ] && holds "$4" == true && return 0
    local here
    here=$(value player.position)
    if [ -n "$last" ] && [ "$(awk -v a="$here" -v b="$last" 'BEGIN { gsub(/[\[\]]/, "", a); gsub(/[\[\]]/, "", b)
      split(a, p, ","); split(b, q, ","); print ((p[1]-q[1])^2 + (p[3]-q[3])^2 < 0.04) }')" = 1 ]; then
      stuck=$((stuck + 1))
    else
      stuck=0
    fi
    last=$here
    step=$(awk -v p="$here" -v f="$(value camera.forward)" -v x="$1" -v z="$2" -v near="$3" -v mode=$((stuck % 4)) 'BEGIN {
      gsub(/[\[\]]/, "", p); gsub(/[\[\]]/, "", f); split(p, o, ","); split(f, v, ",")
      dx = x - o[1]; dz = z - o[3]
      if (dx * dx + dz * dz < near * near) { print "here"; exit }
      n = sqrt(v[1] * v[1] + v[2] * v[2]); fx = v[1] / n; fz = v[2] / n
      ahead = dx * fx + dz * fz; right = dx * fz - dz * fx
      hold = sqrt(dx * dx + dz * dz) / 5; if (hold > 1.5) hold = 1.5; if (hold < 0.3) hold = 0.3
      along = (ahead * ahead >= right * right); if (mode == 1 || mode == 3) along = !along
      away = (mode >= 2)
      if (along) key = ((ahead > 0) != away ? "w" : "s"); else key = ((right > 0) != away ? "d" : "a")
      if (mode > 0) hold = 1.0
      print key, hold }')
    [ "$step" = here ] && return 0
    xdotool keydown "${step% *}"
    sleep "${step#* }"
    xdotool keyup "${step% *}"
  done
  fail "the officer did not reach $1 $2"
}
