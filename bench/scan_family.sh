# The falmont scan of bench/data/falmont_scan as the kill benchmarks use
# it (sourced by falmont_kill.sh and group_folder_kill.sh, which set $data
# and $scratch): the inputs of a scan, the digests of its result files and
# which family a folder holds against the earlier and the new scan.

# The inputs of a scan from step -steps to steps, with the earlier or the
# new geometry (moved by 1e-10 bohr), in the folder.
inputs() {
  local folder=$1 steps=$2 which=$3
  mkdir -p "$folder"
  cp "$data"/modes "$data"/aoforce.out "$folder"/
  sed "s/bdelta = -400, edelta = 400/bdelta = -$steps, edelta = $steps/" "$data/input" > "$folder/input"
  if [ "$which" = earlier ]; then
    sed 's/-1.14022102340000/-1.14022102330000/' "$data/coord" > "$folder/coord"
  else
    cp "$data/coord" "$folder/coord"
  fi
}

# The digests of a folder's result files, as "digest name" lines sorted by
# name.
digests() { (cd "$1" && md5sum -- *.coord pelvark.out | sort -k2); }

# The family the folder holds against $scratch/earlier.md5 and
# $scratch/new.md5 ("earlier", "new", "mixed (...)" or "other (...)"),
# followed by the text given.
family_of() {
  local folder=$1 text=$2
  digests "$folder" | awk -v text="$text" -v earlier="$scratch/earlier.md5" -v new="$scratch/new.md5" '
    BEGIN {
      while ((getline line < earlier) > 0) { split(line, f, " "); e[f[2]] = f[1] }
      while ((getline line < new) > 0) { split(line, f, " "); n[f[2]] = f[1]; names++ }
    }
    { seen++
      if ($1 == e[$2] && $1 == n[$2]) same++
      else if ($1 == e[$2]) ne++
      else if ($1 == n[$2]) nn++
      else other++ }
    END {
      if (other || seen != names) family = sprintf("other (%d of %d files unknown)", other + names - seen, names)
      else if (ne && nn) family = sprintf("mixed (%d earlier, %d new)", ne, nn)
      else if (nn) family = "new"
      else family = "earlier"
      printf "%-28s %s", family, text
    }'
}

# The longest of three runs over the earlier scan, in ms, into $length:
# each run is laid out by the command in $1 and started by start() with the
# other arguments.
measure_length() {
  local lay_out=$1; shift
  local r begin took
  length=0
  for r in 1 2 3; do
    $lay_out
    begin=$(date +%s%N)
    start "$@"
    wait "$run" 2> /dev/null
    took=$(( ($(date +%s%N) - begin) / 1000000 ))
    if [ "$took" -gt "$length" ]; then length=$took; fi
  done
}

# Kill k of kills, spread over $length: starts a run by start() with the
# arguments after the first two, kills it at its moment ($at, in ms) and
# tells how it ended in $ended, counting in $landed the kills that came
# while it ran.
kill_run() {
  local k=$1 kills=$2; shift 2
  at=$(( length * (2 * k - 1) / (2 * kills) ))
  start "$@"
  sleep "$(printf '%d.%03d' $((at / 1000)) $((at % 1000)))"
  kill -KILL "$run" 2> /dev/null || true
  local status=0
  wait "$run" 2> /dev/null || status=$?
  if [ "$status" = 137 ]; then ended="killed"; landed=$((landed + 1)); else ended="ended $status"; fi
}
