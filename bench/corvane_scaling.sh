#!/bin/bash
# The sum-over-states program's whole run on 1, 2, 4 and 8 ranks beside cp
# of the files it writes, on the same file system.
#
#   bench/corvane_scaling.sh BENCH DIR [REPEATS] [RANKS...]
#
# BENCH is a corvane_bench binary, DIR a directory with corvane.inp and the
# result file it reads. Each rank count runs REPEATS times (default 3); the
# run with the shortest wall time is shown: corvane_bench's own lines (wall,
# states per second, peak memory and CPU of every rank, MB written) and the
# CPU of the whole job from /usr/bin/time (user + system, the launcher
# included). Before every run the files of the last one are removed and the
# file system synced, so that each run writes into a clean page cache; with
# EARLIER=1 in the environment they stay instead (a first run makes them),
# so that each run puts its family in place over an earlier one. Then cp
# copies one run's spec.sums.* files REPEATS times; the fastest is shown.
#
# The naphthalene case (2,361,960 product states, 880 MB of files; with
# seps = 0.001, 15 modes and 5,668,704 states, 2.1 GB): in DIR,
# kvx with "&kvx ffreq = 'naph_s0.out', 'naph_cation.out' /" on the outputs
# in tests/data/qc/naph_nwchem, then corvane.inp:
#   &spec_sums
#     dsfile = kvx.cart.dat
#     ead = 0.189255517622
#     maxvib = 2
#     fc_eps_abs = 0
#     fc_eps_emi = 0
#     seps = 0.0015
#     freqeps = 1.0
#     fwhm = 100 cm-1
#   /
# (ead is the difference of the two SCF energies; seps = 0.0015 selects 14
# modes of this result file.)
set -euo pipefail
bench=$1
dir=$(cd "$2" && pwd)
repeats=${3:-3}
shift $(( $# >= 3 ? 3 : 2 ))
ranks=("$@")
[ ${#ranks[@]} -gt 0 ] || ranks=(1 2 4 8)
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$dir/cp.target"' EXIT

earlier=${EARLIER:-0}
echo "load: $(uptime)"
if [ "$earlier" = 1 ] && ! ls "$dir"/spec.sums.* > /dev/null 2>&1; then
  mpiexec --oversubscribe -n 1 "$bench" run "$dir" > /dev/null
fi
for np in "${ranks[@]}"; do
  best=""
  for ((r = 0; r < repeats; r++)); do
    [ "$earlier" = 1 ] || rm -f "$dir"/spec.sums.*
    sync
    /usr/bin/time -f "%e %U %S" -o "$scratch/time" mpiexec --oversubscribe -n "$np" "$bench" run "$dir" > "$scratch/out" 2>&1
    read -r wall user sys < "$scratch/time"
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$wall
      cp "$scratch/out" "$scratch/best"
      echo "job  wall $wall s  CPU $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }') s (user $user, system $sys)" >> "$scratch/best"
    fi
  done
  echo "== $np ranks, best of $repeats$([ "$earlier" = 1 ] && echo ", over an earlier family")"
  cat "$scratch/best"
done

best=""
for ((r = 0; r < repeats; r++)); do
  rm -rf "$dir/cp.target"
  mkdir "$dir/cp.target"
  sync
  start=$(date +%s.%N)
  cp "$dir"/spec.sums.* "$dir/cp.target/"
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
done
echo "== cp of $(du -cb "$dir"/spec.sums.* | tail -1 | cut -f1) bytes, best of $repeats: $best s"
echo "load: $(uptime)"
