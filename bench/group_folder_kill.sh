#!/bin/bash
# falmont of one member of a group killed with SIGKILL over another
# member's earlier scan in the group's shared folder (2775): the scan of
# 3,998 result files of bench/data/falmont_scan (steps -166..166), the
# earlier one by user 2000, the new one by user 2001 (both of group 3000),
# killed at KILLS moments spread evenly over a run (default 30). After
# each kill the next run is, turn about, the killed run's user's or the
# earlier scan's owner's. Needs root.
#
#   bench/group_folder_kill.sh FALMONT DIR [KILLS]
#
# After the kill and after the next run the script counts the hidden names
# in the folder and, among them, the files of user 2000 (the other
# member's earlier results that the killed commit had moved under its
# hidden names), and says which family the folder holds.
set -euo pipefail
falmont=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
kills=${3:-30}
data=$(cd "$(dirname "$0")/data/falmont_scan" && pwd)
scratch=$(mktemp -d "$2/group_folder_kill.XXXXXX")
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
owner=(setpriv --reuid=2000 --regid=3000 --clear-groups)
member=(setpriv --reuid=2001 --regid=3000 --clear-groups)

. "$(dirname "$0")/scan_family.sh"

# Runs falmont in the folder as the user given, in the background; its pid
# in $run.
start() {
  local folder=$1 who=$2
  cd "$folder"
  if [ "$who" = owner ]; then "${owner[@]}" "$falmont" < input > /dev/null 2>&1 &
  else "${member[@]}" "$falmont" < input > /dev/null 2>&1 &
  fi
  run=$!
  cd - > /dev/null
}

state() {
  local folder=$1 hidden theirs
  hidden=$(find "$folder" -maxdepth 1 -name '.*' ! -name . | wc -l)
  theirs=$(find "$folder" -maxdepth 1 -name '.*.kvxtmp.*' -uid 2000 | wc -l)
  family_of "$folder" "$(printf 'hidden %5d, of the owner %5d' "$hidden" "$theirs")"
}

echo "load: $(uptime)"
inputs "$scratch/earlier" 166 earlier
inputs "$scratch/new" 166 new
(cd "$scratch/earlier" && "$falmont" < input > /dev/null)
(cd "$scratch/new" && "$falmont" < input > /dev/null)
digests "$scratch/earlier" > "$scratch/earlier.md5"
digests "$scratch/new" > "$scratch/new.md5"
folder=$scratch/run
prepare() {
  rm -rf "$folder" && cp -a "$scratch/earlier" "$folder" && cp "$scratch/new/coord" "$folder/coord"
  chown -R 2000:3000 "$folder" && chmod 664 "$folder"/* && chmod 2775 "$folder"
}
measure_length prepare "$folder" member
echo "== a member's run over the other member's earlier scan takes up to $length ms"
landed=0 hid_theirs=0 next_clean=0 theirs_after=0
for ((k = 1; k <= kills; k++)); do
  prepare
  kill_run "$k" "$kills" "$folder" member
  after_kill=$(state "$folder")
  [[ "$after_kill" == *"of the owner     0" ]] || hid_theirs=$((hid_theirs + 1))
  next=$([ $((k % 2)) = 1 ] && echo member || echo owner)
  start "$folder" "$next"
  wait "$run" 2> /dev/null || true
  after_next=$(state "$folder")
  [[ "$after_next" == *"of the owner     0" ]] || theirs_after=$((theirs_after + 1))
  [[ "$after_next" == "new"*"hidden     0, of the owner     0" ]] && next_clean=$((next_clean + 1))
  printf '%2d at %5d ms %-9s after the kill: %s | after the %s'"'"'s next run: %s\n' \
    "$k" "$at" "$ended" "$after_kill" "$next" "$after_next"
done
echo "   $landed of $kills kills came while falmont ran; $hid_theirs left files of the owner under hidden names;" \
     "after the next run $theirs_after still did, and $next_clean of $kills folders hold the new scan and no" \
     "hidden name"
echo "load: $(uptime)"
