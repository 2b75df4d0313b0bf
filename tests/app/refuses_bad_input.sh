#!/bin/sh
# The game's command line against what a careless or hostile user gives it: each row runs the game and
# wants its exit code and one line on standard error containing the text.
# Usage: refuses_bad_input.sh GAME SCRATCH_FOLDER
game=$1
scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch/data" "$scratch/folder" "$scratch/logdir/police-patrol.log" || exit 1
printf 'print ran\n' > "$scratch/ok.scn"
failed=0

# row CODE TEXT ARGS...: the game must exit CODE and say TEXT on standard error, within a minute.
row() {
    want_code=$1
    want_text=$2
    shift 2
    timeout 60 "$game" "$@" </dev/null >"$scratch/out" 2>"$scratch/err"
    code=$?
    if [ "$code" != "$want_code" ] || ! grep -qF -- "$want_text" "$scratch/err"; then
        echo "FAILED: $* -> exit $code (want $want_code), standard error:"
        cat "$scratch/err"
        echo "(want a line with: $want_text)"
        failed=1
    fi
}

d="$scratch/data"
row 2 "--minutes: takes" --headless --minutes nan --data-dir "$d"
row 2 "--seconds: takes" --headless --seconds nan --data-dir "$d"
row 2 "--fixed-dt: takes" --headless --seconds 1 --fixed-dt nan --data-dir "$d"
row 2 "--fixed-dt: takes" --headless --seconds 1 --fixed-dt 1e-300 --data-dir "$d"
row 2 "Cannot write the report to /dev/full" --headless --seconds 0.1 --data-dir "$d" --report /dev/full
row 2 "Cannot write the report to $scratch/folder" --headless --seconds 0.1 --data-dir "$d" --report "$scratch/folder"
row 2 "Cannot run script $scratch/folder: it is a folder" --headless --data-dir "$d" --script "$scratch/folder"
row 2 "line 1: longer than 65536 characters" --headless --data-dir "$d" --script /dev/zero
row 2 "Cannot open script $scratch/missing.scn" --headless --data-dir "$d" --script "$scratch/missing.scn"
# A log that cannot be opened is a warning; the game goes on.
row 0 "Cannot open the log file $scratch/logdir/police-patrol.log" --headless --data-dir "$scratch/logdir" --script "$scratch/ok.scn"
grep -qx "ran" "$scratch/out" || { echo "FAILED: the script did not run without its log"; failed=1; }
exit $failed
