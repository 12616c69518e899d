# The sample's two local servers for the demo scripts (sourced, not run): the
# devserver serving WORK/server and the game's lobby. The caller sets `build`
# (the build whose programs run).

# Starts both and sets `port` and `game_port`; they stop at the script's exit
# at the latest.
start_local_servers() { # WORK
  local work=$1
  "$build/bin/devserver" --root "$work/server" --port-file "$work/port" >"$work/devserver.log" 2>&1 &
  local_servers=($!)
  "$build/bin/gameserver" --port-file "$work/game-port" >"$work/gameserver.log" 2>&1 &
  local_servers+=($!)
  trap stop_local_servers EXIT
  for _ in $(seq 100); do [ -s "$work/port" ] && [ -s "$work/game-port" ] && break; sleep 0.05; done
  if [ ! -s "$work/port" ] || [ ! -s "$work/game-port" ]; then
    echo "the local servers did not start (logs: $work/devserver.log, $work/gameserver.log)" >&2
    return 1
  fi
  port=$(cat "$work/port")
  game_port=$(cat "$work/game-port")
}

stop_local_servers() {
  kill "${local_servers[@]}" 2>/dev/null || true
  wait "${local_servers[@]}" 2>/dev/null || true
  local_servers=()
}
