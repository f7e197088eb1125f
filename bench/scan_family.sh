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
