#!/usr/bin/env bash
# The main job: the sample app boots against the local devserver, updates its
# resources and code from 1.0.0 (in the package) to 1.0.1 (on the server) and
# enters the game; a second start finds nothing to download.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
work="$build/demo"
rm -rf "$work"
mkdir -p "$work/server"

source "$root/scripts/local-servers.bash"
start_local_servers "$work"
echo "== devserver on http://127.0.0.1:$port (log: $work/devserver.log)"
echo "== gameserver (the game's lobby) on 127.0.0.1:$game_port (log: $work/gameserver.log)"

echo "== packing the sample resources: 1.0.0 into the app package, 1.0.1 onto the server"
bash "$root/scripts/demo-fixture.sh" "$build" "$work" "$port" "$port" "127.0.0.1:$game_port" | sed 's/^/   /'

player=("$build/bin/player" --package "$work/package" --data "$work/data/persistent" --cache "$work/data/cache" --seconds 60)
echo "== first start: the update from 1.0.0 to 1.0.1"
# Each frame whose UI changed is kept as a picture, with its UI tree beside it.
"${player[@]}" --screenshot "$work/shots" --dump-ui change --dump-ui-to "$work/shots"
grep -h "TheGame.Init" "$work/data/persistent/player.log" | tail -1 | sed 's/^/   game: /'
grep -h "TheGame: lobby" "$work/data/persistent/player.log" | sed 's/^/   game: /'
requests_before=$(grep -c "^GET " "$work/devserver.log" || true)

echo "== second start: nothing to download"
"${player[@]}"
grep -h "TheGame.Init" "$work/data/persistent/player.log" | tail -1 | sed 's/^/   game: /'
requests_after=$(grep -c "^GET " "$work/devserver.log" || true)
echo "   files requested from the server: first start $requests_before, second start $((requests_after - requests_before))"

echo "== third start: the sample's panels, clicked and closed by the player's scripted input"
log_lines=$(wc -l < "$work/data/persistent/player.log")
# with the audio mix (the main screen's music and a click per button) written to a WAV file,
# and screenshots of the settings, the confirm dialog over them and the Levels list
rm -rf "$work/shots-ui"
"${player[@]}" --input "$root/scripts/demo-ui.input" --audio-out "$work/demo-audio.wav" \
  --screenshot "$work/shots-ui" --shot-at 85,115,365 --dump-ui 85,115,365 --dump-ui-to "$work/shots-ui" |
  grep "audio mix" | sed 's/^/   /'
# the panels' own lines (focus changes among them) and the input steps, without time stamps
tail -n +"$((log_lines + 1))" "$work/data/persistent/player.log" | grep -E "UIPanel[A-Za-z]+: |input: " |
  sed -E 's/^[^ ]+ \[Log\] //; s/^/   /' || true

stop_local_servers
echo "== screenshots of the first start (the launch panel in each update phase, then the game's first screen):"
echo "   $(find "$work/shots" -name 'frame-*.png' | wc -l) pictures in $work/shots/ (frame-NNNNNN.png, UI trees in ui-frame-NNNNNN.txt)"
echo "== screenshots of the third start (the settings, the confirm dialog, the Levels list, the last frame):"
echo "   $(find "$work/shots-ui" -name 'frame-*.png' | wc -l) pictures in $work/shots-ui/"
echo "== logs: $work/data/persistent/player.log, $work/devserver.log and $work/gameserver.log"
