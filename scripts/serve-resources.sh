#!/usr/bin/env bash
# Serves a published server root (respack publish --server-root ROOT) with nginx
# on 127.0.0.1, in the foreground, until Ctrl-C or SIGTERM:  scripts/serve-resources.sh ROOT [PORT]
# It serves the files (GET /<channel>/<file>) and answers the version check
# (POST /<channel>/ver/update): the app's fetchUpdateURL is http://127.0.0.1:PORT/<channel>.
# nginx runs without root: its pid, logs and temporary files go to a folder of its own.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 ROOT [PORT]" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
root=$(cd "$1" && pwd)
port=${2:-8081}
prefix=$(mktemp -d /tmp/vela-nginx-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/tmp"
sed -e "s|@PREFIX@|$prefix|g" -e "s|@ROOT@|$root|g" -e "s|@PORT@|$port|g" \
  "$repo/config/nginx/resource-server.conf" > "$prefix/nginx.conf"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
echo "serving $root on http://127.0.0.1:$port (logs in $prefix)"
# nginx runs as a child that a stop signal to this script reaches too (a
# foreground child would be left running with the port), then its folder goes.
# The stop is told by the trap, not by how nginx ended: the same Ctrl-C reaches
# nginx itself (it is in the terminal's process group) and may end it first,
# and the signal may come before nginx has been started or before $! is read.
stopping=0
nginx_pid=
trap 'stopping=1; [ -z "$nginx_pid" ] || kill -TERM "$nginx_pid" 2>/dev/null || true' INT TERM
"$nginx" -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" &
nginx_pid=$!
if [ "$stopping" = 1 ]; then kill -TERM "$nginx_pid" 2>/dev/null || true; fi
status=0
wait "$nginx_pid" || status=$?
if [ "$stopping" = 1 ]; then # stopped by a signal: nginx ends next, if it has not yet
  wait "$nginx_pid" 2>/dev/null || true
  status=0
fi
exit "$status"
