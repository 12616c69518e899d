#!/usr/bin/env bash
# Boot time of the player: the sample app packed as for the demo; a first start
# updates 1.0.0 to 1.0.1, the second (measured, unpaced) has nothing to update
# and runs to the game's entry. Prints frames, milliseconds and the longest frame.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/server"
"$build/bin/devserver" --root "$work/server" --port-file "$work/port" >"$work/devserver.log" 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
bash "$root/scripts/demo-fixture.sh" "$build" "$work" "$(cat "$work/port")" >/dev/null
player=("$build/bin/player" --package "$work/package" --data "$work/data" --cache "$work/cache" --seconds 60)
update=$("${player[@]}" | tail -1)
echo "boot with the update (paced at 60 fps): ${update#player: }"
for i in 1 2 3; do
  run=$("${player[@]}" --unpaced | tail -1)
  echo "boot with nothing to update, unpaced, run $i: ${run#player: }"
done
