#!/bin/bash
# Short runs of corvane started eight at a time, each in a folder of its own
# (eight folders, STARTS runs one after the other in each), in the
# environment of the test suite: as root, the MPI library told that root may
# start it, a run without the launcher told not to look for one. Each run is
# the formaldehyde spectrum of tests/corvane/data (maxvib 3, a fraction of a
# second); a start that the MPI library refuses ends with status 1 and
# writes nothing.
#
#   bench/concurrent_starts.sh CORVANE DIR [STARTS [WAY [INPUT]]]
#
# INPUT, where given, is a folder whose corvane.inp and kvx.cart.dat each
# run takes instead (/work/shared/data/corvane-rank-digit, say); LOOPS in
# the environment sets the number of folders run at once (default 8).
#
# WAY says how each run is started (default all of them, one after the
# other):
#   shared     corvane alone with OMPI_MCA_ess_singleton_isolated=1, every
#              run's MPI session directory in one tree under /tmp (how the
#              tests started it before each start had its own);
#   own        the same, each run with a session directory of its own
#              (OMPI_MCA_orte_tmpdir_base), as the tests start it;
#   alone      corvane alone without that setting: the MPI library starts
#              a helper process of its own for the run;
#   launcher   mpirun -n 2 corvane;
#   mixed      folders 1-4 as "alone", 5-8 as "launcher": a user's runs
#              with and without the launcher at the same time.
# For each way, the count of runs that did not end with status 0, of those
# whose output names the session directory, and the wall time; the
# statuses of the failed runs (139: a rank ended by SIGSEGV); the output
# of the first few failures of each way is kept in
# DIR/concurrent_starts.WAY.failures, and any core file of a failed run in
# DIR/core.WAY.<folder>.<run>.
set -euo pipefail
corvane=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
starts=${3:-150}
ways=("${4:-}")
input=${5:-}
[ -z "$input" ] || input=$(cd "$input" && pwd)
loops=${LOOPS:-8}
[ -n "${ways[0]}" ] || ways=(shared own alone launcher mixed)
keep=$(cd "$2" && pwd)
scratch=$(mktemp -d "$keep/concurrent_starts.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

# The runs of one folder, one after the other; a line per failed run in
# folder/failed.
runs_in() {
  local folder=$1 way=$2 n
  cd "$folder"
  : > failed
  : > failures
  for ((n = 1; n <= starts; n++)); do
    local status=0
    case $way in
      shared)
        OMPI_MCA_ess_singleton_isolated=1 timeout -k 10 120 "$corvane" corvane.inp > out 2>&1 || status=$? ;;
      own)
        rm -rf session && mkdir session
        OMPI_MCA_ess_singleton_isolated=1 OMPI_MCA_orte_tmpdir_base=$PWD/session \
          timeout -k 10 120 "$corvane" corvane.inp > out 2>&1 || status=$? ;;
      alone)
        timeout -k 10 120 "$corvane" corvane.inp > out 2>&1 || status=$? ;;
      launcher)
        timeout -k 10 120 mpirun --oversubscribe -n 2 "$corvane" corvane.inp > out 2>&1 || status=$? ;;
    esac
    if [ "$status" -ne 0 ]; then
      echo "$status $(grep -c session_dir out || true)" >> failed
      { echo "== $way, $folder, run $n: status $status"; head -40 out; } >> failures
      # A core that a rank or the launcher left (ulimit -c, core_pattern
      # "core") is kept beside the failures.
      if [ -f core ]; then mv core "$keep/core.$way.$(basename "$folder").$n"; fi
    fi
  done
}

for way in "${ways[@]}"; do
  start=$(date +%s.%N)
  for ((f = 1; f <= loops; f++)); do
    folder=$scratch/$way.$f
    mkdir -p "$folder"
    if [ -n "$input" ]; then
      cp "$input/kvx.cart.dat" "$input/corvane.inp" "$folder/"
    else
      cp "$here/../tests/corvane/data/h2co.kvx.cart.dat" "$folder/kvx.cart.dat"
      printf '&spec_sums\n  dsfile = kvx.cart.dat\n  ead = 0.393858470698\n  maxvib = 3\n/\n' > "$folder/corvane.inp"
    fi
    this=$way
    if [ "$way" = mixed ]; then
      if [ "$f" -le $((loops / 2)) ]; then this=alone; else this=launcher; fi
    fi
    runs_in "$folder" "$this" &
  done
  wait
  end=$(date +%s.%N)
  failed=$(cat "$scratch/$way".*/failed | wc -l)
  named=$(cat "$scratch/$way".*/failed | awk '$2 > 0' | wc -l)
  statuses=$(cat "$scratch/$way".*/failed | awk '{print $1}' | sort -n | uniq -c | awk '{printf " %s x status %s", $1, $2}')
  printf '%-9s %5d runs: %4d failed, %4d naming the session directory; %.0f s%s\n' \
    "$way" $((loops * starts)) "$failed" "$named" "$(echo "$end - $start" | bc)" "$statuses"
  for f in "$scratch/$way".*/failures; do head -60 "$f"; done > "$2/concurrent_starts.$way.failures"
done
