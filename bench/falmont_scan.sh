#!/bin/bash
# falmont's scan of 9,614 result files (bench/data/falmont_scan) in a fresh
# folder on the file system of DIR: a first run where no file stands, then
# REPEATS runs over the files of the run before, each after a sync (the
# earlier files are on the disk, as files written long before are).
#
#   bench/falmont_scan.sh FALMONT DIR [REPEATS]
#
# Prints each run's wall time and, where `perf trace` may be run (as root),
# that of a traced run's commit: from its first look at the result names to
# its last step (the earlier files' blocks are freed later, as the run
# ends), and from the first rename (or, where no file stood, link) of a
# result to the last. The trace costs time of its own.
set -euo pipefail
falmont=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
repeats=${3:-3}
data=$(cd "$(dirname "$0")/data/falmont_scan" && pwd)
scratch=$(mktemp -d "$2/falmont_scan.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$data"/coord "$data"/modes "$data"/aoforce.out "$scratch"/
perf_trace=0
perf trace -e renameat2 -- true > /dev/null 2>&1 && perf_trace=1

# The commit in a perf trace of openat, linkat, renameat2, rename and
# unlink: it begins with the first O_PATH open after the last O_TMPFILE
# open (the last result file begun).
phases='
/openat/ && /TMPFILE/ { start = 0; next }
/openat/ && /PATH/ && !start { start = $1 }
start && /rename/ { if (!rf) rf = $1; rl = $1 }
start && /linkat/ { if (!lf) lf = $1; ll = $1 }
{ end = $1 }
END {
  if (rf) printf "commit %.0f ms, renames %.1f ms\n", end - start, rl - rf
  else printf "commit %.0f ms, links %.1f ms\n", end - start, ll - lf
}'

echo "load: $(uptime)"
for ((r = 0; r <= repeats; r++)); do
  what=$([ "$r" = 0 ] && echo "where no file stands" || echo "over the run before")
  sync
  cd "$scratch"
  /usr/bin/time -f "%e" -o "$scratch/.time" "$falmont" < "$data/input" > /dev/null
  echo "run $r ($what): $(cat "$scratch/.time") s"
  if [ "$perf_trace" = 1 ]; then
    [ "$r" = 0 ] && rm -f ./*.coord pelvark.out
    sync
    perf trace -o "$scratch/.trace" -e openat,linkat,renameat2,rename,unlink -- "$falmont" < "$data/input" > /dev/null
    echo "   traced: $(awk "$phases" "$scratch/.trace")"
  fi
done
echo "load: $(uptime)"
