#!/usr/bin/env bash
# Serves a published server root (respack publish --server-root ROOT) with nginx
# on 127.0.0.1, in the foreground, until Ctrl-C or SIGTERM:  serve-resources.sh ROOT [PORT]
# (scripts/ in the source tree, <prefix>/share/vela/nginx/ when installed)
# It serves the files (GET /<channel>/<file>) and answers the version check
# (POST /<channel>/ver/update): the app's fetchUpdateURL is http://127.0.0.1:PORT/<channel>.
# nginx runs without root: its pid, logs and temporary files go to a folder of its own.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 ROOT [PORT]" >&2
  exit 2
fi
# The config template: beside the script in an installed prefix
# (share/vela/nginx/), under config/nginx/ in the source tree.
here=$(cd "$(dirname "$0")" && pwd)
template="$here/resource-server.conf"
[ -f "$template" ] || template="$here/../config/nginx/resource-server.conf"
if [ ! -f "$template" ]; then
  echo "$0: no nginx config template beside the script nor in ../config/nginx/" >&2
  exit 1
fi
root=$(cd "$1" && pwd)
port=${2:-8081}
# Both go into the nginx config as written: anything but a plain path and a
# port number could add directives of its own.
if ! [[ "$root" =~ ^[A-Za-z0-9._/+@-]+$ ]]; then
  echo "$0: the server root may hold only letters, digits and . _ / + @ - in its absolute path: $(printf %q "$root")" >&2
  exit 2
fi
if ! [[ "$port" =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "$0: the port must be a number from 1 to 65535: $(printf %q "$port")" >&2
  exit 2
fi
prefix=$(mktemp -d /tmp/vela-nginx-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/tmp"
sed -e "s|@PREFIX@|$prefix|g" -e "s|@ROOT@|$root|g" -e "s|@PORT@|$port|g" \
  "$template" > "$prefix/nginx.conf"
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
