#!/bin/bash
# Two runs that put the same result files into one folder at the same time:
# falmont twice (the scan of 3,998 files of bench/data/falmont_scan, steps
# -166..166) and corvane twice (the formaldehyde example's spectra, maxvib
# 11: five files of 209 MB, two ranks each), the second run started a random
# 0-450 ms after the first, over an earlier family in the folder.
#
#   bench/concurrent_commits.sh FALMONT CORVANE DIR [TRIALS [CASE...]]
#
# Each CASE (default the first three) runs TRIALS trials (default 20) of
# each program (PROGRAMS, default "falmont corvane"):
#   locked   the runs started on their own: each commit takes the lock of
#            the folder's lock file (.kvxtmp.lock), so that the second
#            waits for the first;
#   starter  both runs started by one script that holds the lock file's
#            lock itself (flock FOLDER/.kvxtmp.lock bash -c 'A & B &
#            wait'): no run takes the lock, and the commits overlap;
#   drop     a drop folder (1733, root's) that the runs' user (nobody) may
#            write into but not read: the runs lock the lock file they
#            make there. Needs root.
#   link     as locked, with a symbolic link to nothing planted under the
#            lock file's name by another user (nobody): the runs lock the
#            folder itself instead, so that the second still waits for the
#            first.
#   churn    one run alone (the first), while another process of the same
#            user keeps replacing 40 of its result names, each by a new
#            file renamed over it: the run's start check must find no two
#            of them one file. The family is then "other" (the churned
#            files are no run's).
#   race     falmont only, one run alone (the first), of a member (user
#            2001, group 3000) of a group's shared folder (2775) over the
#            earlier family of another member (user 2000), who keeps
#            replacing one result (m01_0.05.coord) with files of their own
#            while the run commits: the run may refuse (status 2), and
#            nothing of the other member's may stay under its hidden names
#            unless its message says where. Counted: the runs that said "it
#            stands under its name again" while a file of the other member
#            stood under a hidden name (a false claim), and the hidden
#            files of the other member left. Needs root.
# The lock file that the starter's flock(1) makes stays in the folder; it
# is no run's, and is not counted among the hidden names.
# The two runs of a trial read inputs that differ in one number (falmont a
# coordinate, corvane the adiabatic energy), and so does the earlier
# family, so that each result file tells which run wrote it. After both
# runs of a trial the script says how each ended, which family the folder
# holds (the first run's, the second's, the earlier one, or "mixed" with the
# count of each) and how many hidden names stand there; then a third run
# (the first run's input again, as a user would run it next) ends the trial,
# and the hidden names left after it are counted. The closing lines count
# the outcomes.
set -euo pipefail
falmont=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
corvane=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
trials=${4:-20}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "$3/concurrent_commits.XXXXXX")
shift $(( $# >= 4 ? 4 : 3 ))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(locked starter drop)
read -r -a programs <<< "${PROGRAMS:-falmont corvane}"
# The drop folder's user reaches the folders below.
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
owner=(setpriv --reuid=2000 --regid=3000 --clear-groups)
member=(setpriv --reuid=2001 --regid=3000 --clear-groups)

# The inputs of each program, for the earlier family (e) and the two runs
# (a, b), in folder/inputs.
falmont_inputs() {
  local folder=$1 data=$here/data/falmont_scan
  mkdir -p "$folder"
  cp "$data"/modes "$data"/aoforce.out "$folder"/
  for run in e a b; do
    sed -e "s/bdelta = -400, edelta = 400/bdelta = -166, edelta = 166/" \
        -e "s/fcoord = 'coord'/fcoord = 'coord.$run'/" -e "s/flog = 'log'/flog = 'log.$run'/" \
        "$data/input" > "$folder/input.$run"
  done
  cp "$data/coord" "$folder/coord.a"
  sed 's/-1.14022102340000/-1.14022102330000/' "$data/coord" > "$folder/coord.e"
  sed 's/-1.14022102340000/-1.14022102320000/' "$data/coord" > "$folder/coord.b"
}
corvane_inputs() {
  local folder=$1 example=$here/../examples/h2co_nwchem run ead
  mkdir -p "$folder"
  cp "$example"/kvx.inp "$example"/h2co_s0.out "$example"/h2co_cation.out "$folder"/
  (cd "$folder" && "$(dirname "$corvane")/../kvx/kvx" kvx.inp > /dev/null)
  for run in e a b; do
    case $run in e) ead=0.393658470698 ;; a) ead=0.393858470698 ;; b) ead=0.394058470698 ;; esac
    printf '&spec_sums\n  dsfile = kvx.cart.dat\n  ead = %s\n  maxvib = 11\n  fwhm = 100 cm-1\n  flog = log.%s\n/\n' \
      "$ead" "$run" > "$folder/corvane.$run"
  done
}

# The command line of one program's run on input which, in its folder (the
# working directory); a job whose rank ends with an error may leave the
# launcher waiting, so each is bounded in time.
command_of() {
  local program=$1 which=$2
  if [ "$program" = falmont ]; then
    echo "timeout -k 10 300 '$falmont' < input.$which > out.$which 2>&1"
  else
    echo "timeout -k 10 300 mpiexec --oversubscribe -n 2 '$corvane' corvane.$which > out.$which 2>&1"
  fi
}

# Runs one program's run in the folder in the background, as the drop
# folder's user with "drop"; its pid in $run.
start() {
  local program=$1 folder=$2 which=$3 how=${4:-}
  cd "$folder"
  if [ "$how" = drop ]; then
    "${as_user[@]}" bash -c "$(command_of "$program" "$which")" &
  elif [ "$how" = race ]; then
    "${member[@]}" bash -c "$(command_of "$program" "$which")" &
  else
    bash -c "$(command_of "$program" "$which")" &
  fi
  run=$!
  cd - > /dev/null
}

# Both runs of a trial, the second offset ms after the first, as the case
# has them start; their statuses in $status_a and $status_b.
run_pair() {
  local program=$1 folder=$2 offset=$3 how=$4 first second
  status_a=0 status_b=0
  if [ "$how" = starter ]; then
    (cd "$folder" && flock .kvxtmp.lock bash -c "($(command_of "$program" a); echo \$? > status.a) &
      sleep $(printf '0.%03d' "$offset"); ($(command_of "$program" b); echo \$? > status.b) & wait")
    status_a=$(cat "$folder/status.a") status_b=$(cat "$folder/status.b")
    rm -f "$folder/status.a" "$folder/status.b"
    return
  fi
  if [ "$how" = churn ] || [ "$how" = race ]; then
    # A process that keeps renaming new files over result names: the
    # run's own user's (churn) or the other member's (race).
    local names churner
    if [ "$how" = churn ]; then names=$(results "$program" "$folder" | head -40 || true); else names=m01_0.05.coord; fi
    (cd "$folder" && if [ "$how" = race ]; then exec "${owner[@]}" perl -e "$churn" $names; else
      exec perl -e "$churn" $names; fi) &
    churner=$!
    sleep "$(printf '0.%03d' "$offset")"
    start "$program" "$folder" a "$how"
    wait "$run" || status_a=$?
    kill "$churner" && wait "$churner" 2> /dev/null || true
    rm -f "$folder/.churn.tmp"
    return
  fi
  start "$program" "$folder" a "$how"
  first=$run
  sleep "$(printf '0.%03d' "$offset")"
  start "$program" "$folder" b "$how"
  second=$run
  wait "$first" || status_a=$?
  wait "$second" || status_b=$?
}

# Renames a new file over each name given, in turn, for ever.
churn='my @names = @ARGV; for (my $k = 0;; ++$k) { open(my $f, ">", ".churn.tmp") or die "$!"; print $f "churn $k\n";
  close $f; rename(".churn.tmp", $names[$k % @names]) or die "$!" }'

results() {
  if [ "$1" = falmont ]; then (cd "$2" && ls -- *.coord pelvark.out); else (cd "$2" && ls -- spec.sums.*); fi
}

# Digests of the folder's result files, "digest name" lines by name.
digests() { (cd "$2" && results "$1" "$2" | xargs md5sum -- | sort -k2); }

# Which family the folder holds, against the references of e, a and b, and
# how many hidden names stand there.
state() {
  local program=$1 folder=$2 hidden
  hidden=$(find "$folder" -maxdepth 1 -name '.*' ! -name . ! -name .kvxtmp.lock | wc -l)
  digests "$program" "$folder" | awk -v hidden="$hidden" -v refs="$scratch/$program" '
    BEGIN {
      split("e a b", runs, " ")
      for (r = 1; r <= 3; r++) {
        file = refs "/" runs[r] ".md5"
        while ((getline line < file) > 0) { split(line, f, " "); d[runs[r], f[2]] = f[1]; if (r == 1) names++ }
      }
    }
    { seen++
      if ($1 == d["a", $2] && $1 == d["b", $2] && $1 == d["e", $2]) same++
      else if ($1 == d["a", $2]) na++
      else if ($1 == d["b", $2]) nb++
      else if ($1 == d["e", $2]) ne++
      else other++ }
    END {
      if (other || seen != names) family = sprintf("other (%d of %d files unknown)", other + names - seen, names)
      else if ((na > 0) + (nb > 0) + (ne > 0) > 1) family = sprintf("mixed (%d first, %d second, %d earlier)", na, nb, ne)
      else if (na) family = "first"
      else if (nb) family = "second"
      else family = "earlier"
      printf "%-40s hidden %4d", family, hidden
    }'
}

echo "load: $(uptime)"
for program in "${programs[@]}"; do
  refs=$scratch/$program
  mkdir -p "$refs"
  ${program}_inputs "$refs/inputs"
  for which in e a b; do
    rm -rf "$refs/$which" && cp -a "$refs/inputs" "$refs/$which"
    start "$program" "$refs/$which" "$which"
    wait "$run"
    digests "$program" "$refs/$which" > "$refs/$which.md5"
  done
  for how in "${cases[@]}"; do
    declare -A outcomes=()
    statuses_ok=0 next_clean=0 false_claims=0 theirs_hidden=0
    for ((k = 1; k <= trials; k++)); do
      folder=$scratch/trial
      rm -rf "$folder" && cp -a "$refs/e" "$folder"
      if [ "$how" = drop ]; then
        chown -R 65534:65534 "$folder"
        chown root:root "$folder"
        chmod 1733 "$folder"
      elif [ "$how" = link ]; then
        ln -s nowhere "$folder/.kvxtmp.lock" && chown -h 65534:65534 "$folder/.kvxtmp.lock"
      elif [ "$how" = race ]; then
        chown -R 2000:3000 "$folder" && chmod 664 "$folder"/* && chmod 2775 "$folder"
      fi
      offset=$((RANDOM % 451))
      run_pair "$program" "$folder" "$offset" "$how"
      [ "$status_a" = 0 ] && [ "$status_b" = 0 ] && statuses_ok=$((statuses_ok + 1))
      outcome=$(state "$program" "$folder") race_note=""
      if [ "$how" = race ]; then
        theirs=$(find "$folder" -maxdepth 1 -name '.*.kvxtmp.*' -uid 2000 | wc -l)
        theirs_hidden=$((theirs_hidden + theirs))
        grep -q "it stands under its name again" "$folder/out.a" && [ "$theirs" != 0 ] && false_claims=$((false_claims + 1))
        race_note=" | of the other member hidden $theirs: $( (grep -o 'Error: .*' "$folder/out.a" || true) | cut -c1-160)"
      fi
      family=${outcome%% *}
      outcomes[$family]=$(( ${outcomes[$family]:-0} + 1 ))
      [[ "$outcome" == *"hidden    0" ]] || outcomes[with-hidden-names]=$(( ${outcomes[with-hidden-names]:-0} + 1 ))
      start "$program" "$folder" a "$how"
      wait "$run" || true
      after_next=$(find "$folder" -maxdepth 1 -name '.*' ! -name . ! -name .kvxtmp.lock | wc -l)
      [ "$after_next" = 0 ] && next_clean=$((next_clean + 1))
      printf '%s %s %2d: second %3d ms after the first, statuses %s and %s: %s%s | after the next run: hidden %d\n' \
        "$program" "$how" "$k" "$offset" "$status_a" "$status_b" "$outcome" "$race_note" "$after_next"
    done
    summary=""
    for key in "${!outcomes[@]}"; do summary+=" $key ${outcomes[$key]},"; done
    echo "== $program, $how, $trials trials: both runs ended with status 0 in $statuses_ok; families:${summary%,};" \
         "no hidden name after the next run in $next_clean" \
         "$([ "$how" = race ] && echo "; false claims $false_claims, files of the other member hidden $theirs_hidden")"
    unset outcomes
  done
done
echo "load: $(uptime)"
