#!/usr/bin/env bash
# The resource update measured as a new user meets it: the real player through
# the real boot (1.0.0 in the package, 1.0.1 on the server with many extra
# files), against nginx and against devserver, next to `curl -Z --parallel-max 10`
# fetching the same files from the same server plus `cp -r` of them, in the same
# run and interleaved. Whole processes; medians of the runs; wall time, CPU
# time (user + system) and peak RSS from /usr/bin/time -v; the player's own
# frame statistics; the load average and I/O pressure beside every figure.
# Where `perf` can sample, one more player run per workload is profiled and
# the share of its samples spent spinning on kernel locks is printed.
#   A = 2,000 files of 1-64 KiB, B = 20 files of 20 MiB, and the scaling series
#   of A-like files at 500 / 1,000 / 2,000 / 4,000 / 8,000 (nginx, unpaced).
# usage: bench/update.sh [RUNS]   (BENCH_SCALING=0 skips the series,
#   BENCH_SCALING_COUNTS="500 8000" sets its sizes,
#   BENCH_WORKLOADS="A" runs only A, BENCH_KEEP=1 keeps the fixtures in /tmp,
#   BENCH_PERF=0 skips the profiled runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
runs=${1:-3}
scaling=${BENCH_SCALING:-1}
pids=()
source "$root/bench/common.bash"
bench_work_dir update

# FIXTURE COUNT MINKIB MAXKIB: the demo's two versions, 1.0.1 with COUNT more raw files.
make_fixture() {
  local dir=$1 count=$2 min=$3 max=$4
  mkdir -p "$dir/server"
  start_devserver "$dir/server" "$dir/port" "$dir/devserver.log"
  bash "$root/scripts/demo-fixture.sh" "$build" "$dir" "$(cat "$dir/port")" >/dev/null
  python3 - "$dir/trees/1.0.1/RawFiles/Bench" "$count" "$min" "$max" <<'PY'
import os, random, sys
out, count, lo, hi = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
os.makedirs(out, exist_ok=True)
rnd = random.Random(count * 7919 + lo)
for i in range(count):
    with open(os.path.join(out, "f%05d.bin" % i), "wb") as f:
        f.write(os.urandom(rnd.randint(lo * 1024, hi * 1024)))
PY
  "$build/bin/respack" build --desc "$dir/trees/1.0.1.json" --tree "$dir/trees/1.0.1" --out "$dir/res/1.0.1" \
    --signing-key "$root/config/dev-keys/hot-code-signing.key" --time 1767225600 --clean >/dev/null
  "$build/bin/respack" publish --version "$dir/res/1.0.1" --server-root "$dir/server" >/dev/null
}

# One player run with fresh data; prints "seconds rss_kib cpu_seconds" and keeps its screen in $1/last.out.
run_player() { # FIXTURE [player options...]
  local dir=$1; shift
  rm -rf "$dir/data" "$dir/cache"
  ${BENCH_WRAP:-} /usr/bin/time -v -o "$dir/time.txt" "$build/bin/player" --package "$dir/package" --data "$dir/data" \
    --cache "$dir/cache" --seconds 600 "$@" >"$dir/last.out" 2>&1
  grep -q "TheGame.Init" "$dir/data/player.log" || { echo "the player did not reach the game:" >&2; cat "$dir/last.out" >&2; exit 1; }
  wall_and_rss "$dir/time.txt"
}

# The share of a profile's samples in the kernel's lock spinning (the
# optimistic spin of a sleeping lock's waiters, and spinlocks' slow paths),
# and the three system calls that reach it most often.
lock_spin_share() { # PERFDATA
  perf report -i "$1" --stdio --no-children --sort sym --percent-limit 0 -g none 2>/dev/null |
    awk '/^ *[0-9.]+%/ { p = $1; sub("%", "", p); if ($NF ~ /^(osq_lock|rwsem_spin_on_owner|rwsem_optimistic_spin|mutex_spin_on_owner|native_queued_spin_lock_slowpath|queued_spin_lock_slowpath|__pv_queued_spin_lock_slowpath)$/) s += p }
         END { printf "%.1f", s }'
}

# One extra player run under `perf record -g` (not one of the timed runs:
# sampling slows it); prints the lock-spinning share and the profile's path.
profile_player() { # FIXTURE [player options...]
  local dir=$1; shift
  BENCH_WRAP="perf record -q -g -o $dir/perf.data --" run_player "$dir" "$@" >/dev/null 2>&1 || return 1
  echo "$(lock_spin_share "$dir/perf.data") $dir/perf.data"
}
perf_ok=0
if [ "${BENCH_PERF:-1}" = 1 ] && command -v perf >/dev/null && perf record -q -o /dev/null -- true >/dev/null 2>&1; then perf_ok=1; fi

# curl -Z --parallel-max 10 of the files the player fetched, then cp -r of them;
# with "durable", each downloaded and each copied file is then fdatasync'ed
# (sync -d), the durability the player's update pays before it names a file.
run_baseline() { # FIXTURE PORT [durable]
  local dir=$1 port=$2 list="$dir/urls.txt" out="$dir/baseline" flush=""
  rm -rf "$out" && mkdir -p "$out/dl"
  : >"$list"
  for f in "$dir/files/"*; do
    n=$(basename "$f")
    printf 'url = "http://127.0.0.1:%s/gp/%s"\noutput = "%s/dl/%s"\n' "$port" "$n" "$out" "$n" >>"$list"
  done
  [ "${3:-}" = durable ] && flush=" && sync -d '$out/dl/'* && sync -d '$out/copy/'*"
  /usr/bin/time -v -o "$dir/time.txt" bash -c "curl -sS --no-progress-meter -Z --parallel-max 10 -K '$list' && cp -r '$out/dl' '$out/copy'$flush"
  wall_and_rss "$dir/time.txt"
}

# The median time of one 16-21 KiB file fetched again and again on one kept-alive connection.
one_file_ms() { # FIXTURE PORT
  local dir=$1 port=$2 name="" size cfg="$1/one-file.cfg"
  for f in "$dir/files/"*; do
    size=$(stat -c %s "$f")
    if [ "$size" -ge 16384 ] && [ "$size" -le 21504 ]; then name=$(basename "$f"); break; fi
  done
  [ -n "$name" ] || { echo "-"; return; }
  for _ in $(seq 300); do printf 'url = "http://127.0.0.1:%s/gp/%s"\noutput = "/dev/null"\n' "$port" "$name"; done >"$cfg"
  curl -sS -K "$cfg" -w '%{time_total}\n' | sort -n | awk '{ a[NR] = $1 } END { printf "%.3f", a[int((NR + 1) / 2)] * 1000 }'
}

frames_of() { grep '^frames:' "$1" | sed 's/^/    /'; }

workload() { # NAME COUNT MINKIB MAXKIB [floor: print the paced design floor]
  local name=$1 dir="$work/$1"
  echo "== workload $name: $2 extra files of $3-$4 KiB ($(machine_state))"
  make_fixture "$dir" "$2" "$3" "$4"
  local devport
  devport=$(cat "$dir/port")
  start_nginx "$dir/server" "$dir/nginx"
  # The files an update fetches: those of the hot-update directory after one run that the server has.
  use_resource_port "$dir" "$ngport"
  run_player "$dir" --unpaced >/dev/null
  mkdir -p "$dir/files"
  for f in "$dir/data/MyRes/"*; do
    n=$(basename "$f")
    [ -f "$dir/server/gp/$n" ] && cp "$f" "$dir/files/$n"
  done
  echo "  files fetched by an update: $(ls "$dir/files" | wc -l), $(du -sm "$dir/files" | cut -f1) MiB"
  echo "  one 16-21 KiB file on a kept-alive connection (median of 300): nginx $(one_file_ms "$dir" "$ngport") ms, devserver $(one_file_ms "$dir" "$devport") ms"
  for server in nginx devserver; do
    local port=$ngport
    [ "$server" = devserver ] && port=$devport
    : >"$dir/$server.player" && : >"$dir/$server.base" && : >"$dir/$server.durable" && : >"$dir/$server.rss"
    : >"$dir/$server.pcpu" && : >"$dir/$server.bcpu"
    for i in $(seq "$runs"); do
      use_resource_port "$dir" "$port"
      read -r s rss cpu < <(run_player "$dir" --unpaced --frame-stats "$dir/$server.frames.csv")
      echo "$s" >>"$dir/$server.player" && echo "$rss" >>"$dir/$server.rss" && echo "$cpu" >>"$dir/$server.pcpu"
      cp "$dir/last.out" "$dir/$server.out.$i"
      read -r bs _ bcpu < <(run_baseline "$dir" "$port")
      echo "$bs" >>"$dir/$server.base" && echo "$bcpu" >>"$dir/$server.bcpu"
      read -r ds _ < <(run_baseline "$dir" "$port" durable)
      echo "$ds" >>"$dir/$server.durable"
    done
    local p b d r pc bc
    p=$(median <"$dir/$server.player") && b=$(median <"$dir/$server.base") && d=$(median <"$dir/$server.durable") && r=$(median <"$dir/$server.rss")
    pc=$(median <"$dir/$server.pcpu") && bc=$(median <"$dir/$server.bcpu")
    echo "  $server unpaced: player ${p} s, curl+cp ${b} s, ratio $(awk -v p="$p" -v b="$b" 'BEGIN { printf "%.2f", p / b }'), peak RSS $((r / 1024)) MiB (medians of $runs; $(machine_state))"
    echo "    CPU time (user + system): player ${pc} s, curl+cp ${bc} s, ratio $(awk -v p="$pc" -v b="$bc" 'BEGIN { if (b > 0) printf "%.1f", p / b; else print "-" }')"
    echo "    with each file flushed as the player does: curl+cp+sync ${d} s, ratio $(awk -v p="$p" -v d="$d" 'BEGIN { printf "%.2f", p / d }')"
    frames_of "$dir/$server.out.$(( (runs + 1) / 2 ))"
    if [ "$perf_ok" = 1 ] && [ "$server" = nginx ]; then
      local prof
      use_resource_port "$dir" "$port"
      if prof=$(profile_player "$dir" --unpaced); then
        echo "    profiled run (perf record -g, not timed): ${prof%% *} % of the player's samples spinning on kernel locks ($(machine_state))"
        [ "${BENCH_KEEP:-0}" = 1 ] && echo "    profile: ${prof#* }"
      fi
    fi
  done
  use_resource_port "$dir" "$ngport"
  read -r s _ < <(run_player "$dir")
  cp "$dir/last.out" "$dir/paced.out"
  # The design's floor at 60 fps: the fixed part of a boot (the same boot with
  # nothing new: --offline) plus one frame per wave of 10 downloads (a
  # completion is seen in the frame after it and starts the next download
  # there) and one per wave of 20 copies (a copy's success comes in the frame
  # after the copy).
  local n s0 floor
  n=$(ls "$dir/files" | wc -l)
  s0=0
  [ "${5:-}" = floor ] && read -r s0 _ < <(run_player "$dir" --offline)
  floor=$(awk -v z="$s0" -v n="$n" 'BEGIN { printf "%.3f", z + (int((n + 9) / 10) + int((n + 19) / 20)) / 60 }')
  if [ "${5:-}" != floor ]; then echo "  nginx paced at 60 fps: player ${s} s"; else
  echo "  nginx paced at 60 fps: player ${s} s; design floor ${floor} s (offline boot ${s0} s + $(( (n + 9) / 10 )) download and $(( (n + 19) / 20 )) copy frames), $(awk -v s="$s" -v f="$floor" 'BEGIN { printf "%.2f", s / f }') of the floor"; fi
  frames_of "$dir/paced.out"
  stop_servers
}

for w in ${BENCH_WORKLOADS:-A B}; do
  case $w in
    A) workload A "${BENCH_A_FILES:-2000}" 1 64 floor ;;
    B) workload B "${BENCH_B_FILES:-20}" 20480 20480 ;;
  esac
done

if [ "$scaling" = 1 ]; then
  echo "== scaling: files of 1-64 KiB from nginx, unpaced, one run each"
  for n in ${BENCH_SCALING_COUNTS:-500 1000 2000 4000 8000}; do
    dir="$work/S$n"
    make_fixture "$dir" "$n" 1 64 >/dev/null
    start_nginx "$dir/server" "$dir/nginx"
    use_resource_port "$dir" "$ngport"
    read -r s _ cpu < <(run_player "$dir" --unpaced)
    rm -rf "$dir/data" "$dir/cache"
    # The same boot with nothing new on the server gives the fixed part.
    read -r s0 _ < <(run_player "$dir" --unpaced --offline)
    echo "  $n files: player ${s} s (CPU ${cpu} s), offline boot ${s0} s, $(awk -v s="$s" -v z="$s0" -v n="$n" 'BEGIN { printf "%.3f", (s - z) * 1000 / n }') ms per file ($(machine_state))"
    grep '^frames:' "$dir/last.out" >/dev/null || true
    stop_servers
  done
fi
