#!/usr/bin/env bash
# Version checks per second on loopback: nginx answering from the file that
# respack publish writes (config/nginx/resource-server.conf) against devserver
# answering from the offer file, both for the sample app's channel as the demo
# publishes it. wrk (from scripts/deps.sh bench) sends the app's request;
# each run is bounded by BENCH_SECONDS (default 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
seconds=${BENCH_SECONDS:-5}
connections=${BENCH_CONNECTIONS:-64}
threads=${BENCH_THREADS:-4}
command -v wrk >/dev/null || { echo "version-check: wrk is not installed (scripts/deps.sh bench installs it)" >&2; exit 1; }
work=$(mktemp -d)
chmod 755 "$work" # nginx workers read the server root
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 200); do curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0; sleep 0.05; done; echo "nothing listens on $1" >&2; return 1; }

nginx_port=$(free_port)
bash "$root/scripts/demo-fixture.sh" "$build" "$work" "$nginx_port" >/dev/null

mkdir -p "$work/nginx/tmp"
sed -e "s|@PREFIX@|$work/nginx|g" -e "s|@ROOT@|$work/server|g" -e "s|@PORT@|$nginx_port|g" \
  "$root/config/nginx/resource-server.conf" > "$work/nginx/nginx.conf"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
"$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
pids+=($!)
"$build/bin/devserver" --root "$work/server" --port-file "$work/devserver.port" > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/devserver.port" ] && break; sleep 0.05; done
dev_port=$(cat "$work/devserver.port")
wait_port "$nginx_port"
wait_port "$dev_port"

measure() { # NAME URL [WRK OPTIONS...]
  local name=$1 url=$2 out
  shift 2
  out=$(wrk -t "$threads" -c "$connections" -d "${seconds}s" --timeout 2s --latency -s "$root/bench/wrk/version-check.lua" "$@" "$url")
  if grep -q "Non-2xx" <<<"$out" || ! grep -q "Requests/sec" <<<"$out"; then
    echo "$name: the version check failed:" >&2
    echo "$out" >&2
    return 1
  fi
  local rate p50 p99
  rate=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  echo "version check, $name: ${rate} answers/s, latency p50 ${p50}, p99 ${p99} ($connections connections, ${seconds} s)"
}
# Both give the same answer; the figures compare only how fast they give it.
[ "$(curl -s -X POST -d @/dev/null "http://127.0.0.1:$nginx_port/gp/ver/update")" = \
  "$(curl -s -X POST -d '{"gamechannel_id":"gp"}' "http://127.0.0.1:$dev_port/ver/update")" ] ||
  { echo "nginx and devserver answer differently" >&2; exit 1; }
# Kept-alive connections, then one connection per check as each app start makes.
measure "nginx (2 workers)" "http://127.0.0.1:$nginx_port/gp/ver/update"
measure "devserver" "http://127.0.0.1:$dev_port/ver/update"
measure "nginx (2 workers), a connection per check" "http://127.0.0.1:$nginx_port/gp/ver/update" -H "Connection: close"
measure "devserver, a connection per check" "http://127.0.0.1:$dev_port/ver/update" -H "Connection: close"
