#!/bin/sh
# traffic_flow.sh GAME SCRIPT DATA_DIR SEED...: plays the script once per seed, side by side, and fails
# when any run fails, printing that run's output.
game=$1 script=$2 data=$3
shift 3
rm -rf "$data" && mkdir -p "$data"
for seed in "$@"; do
    ( "$game" --headless --seed "$seed" --data-dir "$data/$seed" --script "$script" >"$data/$seed.out" 2>&1
      echo $? >"$data/$seed.rc" ) &
done
wait
failed=0
for seed in "$@"; do
    if [ "$(cat "$data/$seed.rc")" != 0 ]; then echo "seed $seed:"; cat "$data/$seed.out"; failed=1; fi
done
exit $failed
