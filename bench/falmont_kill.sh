#!/bin/bash
# falmont killed with SIGKILL over an earlier scan: the scans of 3,998 and
# 9,998 result files of bench/data/falmont_scan (steps -166..166 and
# -416..416), each under the hard limit on descriptors the shell has and
# under 1024, killed at KILLS moments spread evenly over a run (default 30).
# The earlier scan is of the same geometry moved by 1e-10 bohr, so that each
# of its files (but the list, the same in both) tells it from the new one.
#
#   bench/falmont_kill.sh FALMONT DIR [KILLS]
#
# Before each kill the folder in DIR holds the earlier scan alone; after it
# the script counts the hidden names in the folder and says whether each
# result file is the earlier or the new one (the family is "earlier",
# "new", or "mixed" with the counts of both), then runs falmont again to
# its end (what a user does after a killed run) and says the same again.
# A kill that comes after the run has ended is counted as such.
set -euo pipefail
falmont=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
kills=${3:-30}
data=$(cd "$(dirname "$0")/data/falmont_scan" && pwd)
scratch=$(mktemp -d "$2/falmont_kill.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/scan_family.sh"

# Runs falmont in the folder, under the hard limit given ("" for the
# shell's own), in the background; its pid in $run.
start() {
  local folder=$1 limit=$2
  cd "$folder"
  if [ -n "$limit" ]; then
    (ulimit -Sn "$limit" && ulimit -Hn "$limit" && exec "$falmont" < input > /dev/null 2>&1) &
  else
    "$falmont" < input > /dev/null 2>&1 &
  fi
  run=$!
  cd - > /dev/null
}

# The earlier scan in the folder, with the new geometry to run on.
lay_out() {
  rm -rf "$folder" && cp -a "$scratch/earlier" "$folder" && cp "$scratch/new/coord" "$folder/coord"
}

# What the folder holds: the family's state against the two references and
# the number of hidden names.
state() {
  local folder=$1 hidden
  hidden=$(find "$folder" -maxdepth 1 -name '.*' ! -name . | wc -l)
  family_of "$folder" "$(printf 'hidden %5d' "$hidden")"
}

echo "load: $(uptime)"
for steps in 166 416; do
  files=$(( (2 * steps + 1) * 12 + 2 ))
  rm -rf "$scratch/earlier" "$scratch/new"
  inputs "$scratch/earlier" "$steps" earlier
  inputs "$scratch/new" "$steps" new
  (cd "$scratch/earlier" && "$falmont" < input > /dev/null)
  (cd "$scratch/new" && "$falmont" < input > /dev/null)
  digests "$scratch/earlier" > "$scratch/earlier.md5"
  digests "$scratch/new" > "$scratch/new.md5"
  for limit in "" 1024; do
    folder=$scratch/run
    what="$files files, hard limit ${limit:-$(ulimit -Hn)}"
    # The run's length over the earlier scan: the longest of three.
    measure_length lay_out "$folder" "$limit"
    echo "== $what: a run over the earlier scan takes up to $length ms"
    landed=0 left_hidden=0 left_mixed=0 next_clean=0
    for ((k = 1; k <= kills; k++)); do
      lay_out
      kill_run "$k" "$kills" "$folder" "$limit"
      after_kill=$(state "$folder")
      [[ "$after_kill" == *"hidden     0" ]] || left_hidden=$((left_hidden + 1))
      [[ "$after_kill" == mixed* || "$after_kill" == other* ]] && left_mixed=$((left_mixed + 1))
      start "$folder" "$limit"
      wait "$run" 2> /dev/null
      after_next=$(state "$folder")
      [[ "$after_next" == "new"*"hidden     0" ]] && next_clean=$((next_clean + 1))
      printf '%2d at %5d ms %-9s after the kill: %s | after the next run: %s\n' \
        "$k" "$at" "$ended" "$after_kill" "$after_next"
    done
    echo "   $landed of $kills kills came while falmont ran; after the kill $left_hidden left hidden names" \
         "and $left_mixed a mixed family; after the next run $next_clean of $kills folders hold the new scan" \
         "and no hidden name"
  done
done
echo "load: $(uptime)"
