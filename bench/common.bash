# Shell helpers of the scenario benchmarks (sourced, not run): servers on
# loopback, the player's use of them, and the figures' context. The caller
# sets `root` (the repository), `build` (the build whose programs run) and
# `pids` (an array: every server started here is added, for the caller's
# clean-up).
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

# Stops every server started here (the processes in `pids`) and forgets them.
stop_servers() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}

# A fresh work folder for one benchmark run, in `work`; at exit the servers
# stop and the folder goes (BENCH_KEEP=1 keeps it and says where).
bench_work_dir() { # NAME -> sets work
  work=$(mktemp -d "/tmp/vela-bench-$1-XXXXXX")
  chmod 755 "$work" # nginx workers run as an unprivileged user
  trap bench_cleanup EXIT
}
bench_cleanup() {
  stop_servers
  if [ "${BENCH_KEEP:-0}" = 1 ]; then echo "fixtures kept in $work"; else rm -rf "$work"; fi
}

start_devserver() { # ROOT PORTFILE LOG
  "$build/bin/devserver" --root "$1" --port-file "$2" >"$3" 2>&1 </dev/null &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$2" ] && break; sleep 0.05; done
}

# nginx serving ROOT on a free port; with ACCESSLOG, each request is logged
# there as "<uri> <status> <bytes sent> <body bytes sent>".
start_nginx() { # ROOT PREFIX [ACCESSLOG] -> sets ngport
  local prefix=$2 log="access_log off;"
  mkdir -p "$prefix/tmp"
  [ -n "${3:-}" ] && log="log_format sent '\$uri \$status \$bytes_sent \$body_bytes_sent'; access_log $3 sent;"
  ngport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  sed -e "s|@PREFIX@|$prefix|g" -e "s|@ROOT@|$1|g" -e "s|@PORT@|$ngport|g" -e "s|access_log off;|$log|" \
    "$root/bench/nginx/transport.conf" >"$prefix/nginx.conf"
  "$nginx_bin" -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$ngport/" && break; sleep 0.05; done
}

# Points the package's resource server at PORT.
use_resource_port() { # FIXTURE PORT
  sed -i -E "s|\"resUpdateURL\": \"http://127.0.0.1:[0-9]+\"|\"resUpdateURL\": \"http://127.0.0.1:$2\"|" \
    "$1/package/Resources/AppConfig.asset"
}

wall_and_rss() { # TIMEFILE -> "seconds rss_kib cpu_seconds" (cpu = user + system, children included)
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
              /User time \(seconds\)/ { cpu += $2 } /System time \(seconds\)/ { cpu += $2 }
              /Maximum resident set size/ { rss = $2 } END { printf "%.3f %d %.3f\n", s, rss, cpu }' "$1"
}

# The machine's state beside a figure: load averages and the share of time
# some task waited for I/O over the last 10 and 60 s (/proc/pressure/io).
machine_state() {
  local io="-"
  [ -r /proc/pressure/io ] && io=$(awk '/^some/ { sub("avg10=", "", $2); sub("avg60=", "", $3); print $2 "/" $3 "%" }' /proc/pressure/io)
  echo "load $(cut -d' ' -f1-3 /proc/loadavg), io pressure (10 s/60 s) $io"
}

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else printf "%.3f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
