#!/usr/bin/env bash
# The demo to play by hand: the sample app packed as for `make demo` (1.0.0 in
# the package, 1.0.1 on the local devserver), started in a desktop window, so
# the launch panel shows the update and then the game takes the mouse, the keys
# and plays its sound. It runs until the window is closed. Each start lays the
# fixture out afresh, so each one shows the update again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
work="$build/play"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no desktop to open a window on (DISPLAY is not set); 'make demo' runs the same headless" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work/server"

source "$root/scripts/local-servers.bash"
start_local_servers "$work"
echo "== devserver on http://127.0.0.1:$port, the game's lobby on 127.0.0.1:$game_port"
echo "== packing the sample resources: 1.0.0 into the app package, 1.0.1 onto the server"
STAY=1 bash "$root/scripts/demo-fixture.sh" "$build" "$work" "$port" "$port" "127.0.0.1:$game_port" | sed 's/^/   /'
echo "== the player in a window: the update, then the game (close the window to end)"
"$build/bin/player" --package "$work/package" --data "$work/data/persistent" --cache "$work/data/cache" --window "$@"
echo "== log: $work/data/persistent/player.log"
