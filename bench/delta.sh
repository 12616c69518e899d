#!/usr/bin/env bash
# Bytes an update needs with the patches and compressed copies that respack
# publishes, against the whole files it downloads today, for five cases built
# here (synthetic data, and the sample game's two module builds):
#   a  one 20 MiB bundle (80 textures of 256 KiB) with one texture replaced
#   b  the rebuilt game modules (the build's HotDlls/1.0.0 -> 1.0.1)
#   c  a table of 200,000 rows with 1 % new rows spread through it
#   d  2,000 small files of which 100 changed slightly
#   e  a file reverted to its built-in content
# Part one, respack: for each case the whole-file bytes, the bytes with
# patches (per changed file the smallest of whole file, compressed copy and
# patch from the installed version, plus the index and its signature), their
# ratio, the transfer time both would take at 10 Mbit/s (computed from the
# bytes), and respack's publish time, peak RSS, patch time per MiB of changed
# files and patch bytes per MiB, with the machine's load.
# Part two, the player: each case laid into the sample app (its base version
# built into the package, or installed by an update first), the real player
# updating through the real boot from nginx, once from a server with whole
# files only and once from one with the version published with patches, each
# unthrottled and through a 10 Mbit/s link shared by all connections
# (bench/slowlink.py); measured: the bytes nginx sent (all of them, and those
# of the update's metadata: the manifest, the patch index and their
# signatures), the player's wall time and peak RSS (medians of the runs).
# usage: bench/delta.sh   (BENCH_BUILD=DIR uses another build than build/release;
#   BENCH_DELTA_RUNS=N player runs per figure, default 3; BENCH_DELTA_PLAYER=0
#   skips part two; BENCH_DELTA_CASES="a e" runs only those cases there;
#   BENCH_KEEP=1 keeps the fixtures in /tmp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build/release}
respack="$build/bin/respack"
key="$root/config/dev-keys/hot-code-signing.key"
[ -x "$respack" ] || { echo "delta: no respack in $build/bin (make release)" >&2; exit 1; }
pids=()
source "$root/bench/common.bash"
bench_work_dir delta

# The authoring trees: WORK/<case>/tree-<version>, and the description of each version.
python3 - "$work" "$build" <<'PY'
import json, os, random, shutil, sys
work, build = sys.argv[1], sys.argv[2]

def noise(n, seed):
    return random.Random(seed).randbytes(n)

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())

def desc(case, version, bundles):
    write(f"{work}/{case}/{version}.json", json.dumps({
        "channel": "bench", "appVersion": "1.0.0", "resVersion": version, "branch": "main",
        "vcsHash": "bench", "platform": "Android", "buildTime": 1767225600,
        "bundles": [{"name": b} for b in bundles]}))

# a: one texture of 80 replaced
for version, replaced in (("1.0.0", None), ("1.0.1", 40)):
    for i in range(80):
        seed = 1000 + i if i != replaced else 9999
        write(f"{work}/a/tree-{version}/Assets/Big/tex_{i:02}.bin", noise(256 << 10, seed))
    desc("a", version, ["Big"])

# b: the game modules of two builds
for version in ("1.0.0", "1.0.1"):
    src = f"{build}/HotDlls/{version}"
    for name in sorted(os.listdir(src)):
        write(f"{work}/b/tree-{version}/RawFiles/HotDlls/{name}", open(f"{src}/{name}", "rb").read())
    desc("b", version, [])

# c: 1 % new rows spread through a table
rng = random.Random(7)
rows = [f"{i};item_{rng.randrange(10**6)};{rng.randrange(10**4)};{rng.choice(['sword','shield','potion','gem'])};{rng.random():.6f}\n" for i in range(200000)]
grown = []
for i, row in enumerate(rows):
    grown.append(row)
    if i % 100 == 50:
        grown.append(f"n{i};item_{rng.randrange(10**6)};{rng.randrange(10**4)};new;{rng.random():.6f}\n")
write(f"{work}/c/tree-1.0.0/RawFiles/Txts/Items.txt", "".join(rows))
write(f"{work}/c/tree-1.0.1/RawFiles/Txts/Items.txt", "".join(grown))
for version in ("1.0.0", "1.0.1"):
    desc("c", version, [])

# d: 2,000 small files, 100 changed slightly
rng = random.Random(11)
small = ["".join(f"key_{i}_{j};value {rng.randrange(10**6)}\n" for j in range(rng.randrange(20, 120))) for i in range(2000)]
for version in ("1.0.0", "1.0.1"):
    for i, text in enumerate(small):
        if version == "1.0.1" and i % 20 == 0:
            text = text.replace("value", "VALUE", 1)
        write(f"{work}/d/tree-{version}/RawFiles/Small/f{i:04}.txt", text)
    desc("d", version, [])

# e: built-in 1.0.0 holds A, 1.0.1 has B, 1.0.2 brings A back
a_text = "".join(f"line {i};{noise(8, i).hex()}\n" for i in range(20000))
b_text = a_text.replace("line 1;", "line one;")
for version, text in (("1.0.0", a_text), ("1.0.1", b_text), ("1.0.2", a_text)):
    write(f"{work}/e/tree-{version}/RawFiles/Txts/Revert.txt", text)
    desc("e", version, [])
PY

pack() { # CASE VERSION
  "$respack" build --desc "$work/$1/$2.json" --tree "$work/$1/tree-$2" --out "$work/$1/res-$2" \
    --signing-key "$key" --time 1767225600 >/dev/null
}
publish() { # CASE VERSION [OPTIONS...]
  local case=$1 version=$2
  shift 2
  "$respack" publish --version "$work/$case/res-$version" --server-root "$work/$case/server" --signing-key "$key" "$@"
}
# The new files of TO against FROM (manifests), each with the bytes with and
# without the index's patches (from FROM's file at the path) and copies.
bytes() { # CASE FROM TO
  python3 - "$work/$1" "$2" "$3" <<'PY'
import glob, os, sys
case, frm, to = sys.argv[1:]
def manifest(version):
    lines = open(f"{case}/res-{version}/VersionedResManifest.txt").read().split("\n")[1:]
    return {f[0]: (int(f[1]), f[2]) for f in (l.split(";") for l in lines if l)}
old, new = manifest(frm), manifest(to)
# The index of the published TO: the one whose header names TO's manifest on the server.
import hashlib
md5ver = hashlib.md5(open(f"{case}/res-{to}/VersionedResManifest.txt", "rb").read()).hexdigest() + ".txt"
offers = {}
import ctypes
zstd = ctypes.CDLL("libzstd.so.1")
zstd.ZSTD_getFrameContentSize.restype = ctypes.c_ulonglong
zstd.ZSTD_getFrameContentSize.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
zstd.ZSTD_decompress.restype = ctypes.c_size_t
zstd.ZSTD_decompress.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t]
def unpacked(path): # the index file is one zstd frame
    data = open(path, "rb").read()
    n = zstd.ZSTD_getFrameContentSize(data, len(data))
    out = ctypes.create_string_buffer(n)
    size = zstd.ZSTD_decompress(out, n, data, len(data))
    return out.raw[:size].decode()
for path in glob.glob(f"{case}/server/bench/{md5ver}.patches"):
    for line in unpacked(path).split("\n")[1:]:
        f = line.split(";")
        if len(f) == 8:
            offers.setdefault((f[1], f[2]), []).append((f[0], f[4], int(f[6])))
# Every update also fetches the index and its signature.
index = sum(os.path.getsize(f"{case}/server/bench/{md5ver}.patches{s}") for s in ("", ".sig"))
whole = changed = 0
delta = index
for path, (size, md5) in new.items():
    if path in old and old[path][1] == md5:
        continue
    changed += 1
    whole += size
    best = size
    for kind, base, n in offers.get((path, md5), []):
        if kind == "zstd" or (path in old and base == old[path][1]):
            best = min(best, n)
    delta += best
print(changed, whole, delta, index)
PY
}
rate_seconds() { python3 -c "print(f'{$1 * 8 / 10e6:.2f}')"; }

printf "load average: %s\n" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "== respack: the bytes an update needs, and the cost of making its patches"
printf "%-4s %7s %13s %13s %9s %7s %9s %9s %9s %8s %9s %9s\n" case files "whole bytes" "with patches" "of which" ratio "10Mb/s" "10Mb/s" publish "peak RSS" "s per MiB" "KiB per"
printf "%-4s %7s %13s %13s %9s %7s %9s %9s %9s %8s %9s %9s\n" "" changed "" "" "index" "" "whole s" "patch s" "s" "MiB" "changed" "MiB chg."
for case in a b c d e; do
  if [ "$case" = e ]; then
    for v in 1.0.0 1.0.1 1.0.2; do pack e $v; done
    publish e 1.0.1 --no-patches >/dev/null
    from=1.0.1 to=1.0.2 extra=(--built-in "$work/e/res-1.0.0")
  else
    pack "$case" 1.0.0
    pack "$case" 1.0.1
    publish "$case" 1.0.0 --no-patches >/dev/null
    from=1.0.0 to=1.0.1 extra=()
  fi
  /usr/bin/time -f "%e %M" -o "$work/time" "$respack" publish --version "$work/$case/res-$to" \
    --server-root "$work/$case/server" --signing-key "$key" "${extra[@]}" >/dev/null
  read -r seconds rss < "$work/time"
  read -r changed whole delta index < <(bytes "$case" "$from" "$to")
  ratio=$(python3 -c "print(f'{100 * $delta / $whole:.2f}%' if $whole else '-')")
  per_mib=$(python3 -c "print(f'{$seconds / ($whole / 1048576):.2f}' if $whole else '-')")
  kib_per_mib=$(python3 -c "print(f'{($delta - $index) / 1024 / ($whole / 1048576):.1f}' if $whole else '-')")
  printf "%-4s %7d %13d %13d %9d %7s %9s %9s %9s %8d %9s %9s\n" "$case" "$changed" "$whole" "$delta" "$index" "$ratio" \
    "$(rate_seconds "$whole")" "$(rate_seconds "$delta")" "$seconds" $((rss / 1024)) "$per_mib" "$kib_per_mib"
done
echo "(e: the player also holds the built-in file under the target's name: the updater copies it from the package, see part two)"

[ "${BENCH_DELTA_PLAYER:-1}" = 1 ] || exit 0
runs=${BENCH_DELTA_RUNS:-3}
link_rate=1250000 # 10 Mbit/s in bytes a second

# One player run from the fixture's start state (fresh data, or the data an
# earlier update installed: DIR/data0) against the resource server at PORT;
# prints "seconds rss_kib files_sent metadata_sent files_body metadata_body
# index_sent index_body": the bytes nginx sent for the files and for the
# metadata (the manifest, the patch index and their signatures), with their
# headers, and the bodies alone; and of the metadata, the patch index and its
# signature as served (answers 200).
run_delta_player() { # DIR PORT MANIFESTNAME
  local d=$1
  rm -rf "$d/data" "$d/cache"
  if [ -d "$d/data0" ]; then cp -a "$d/data0" "$d/data" && rm -f "$d/data/player.log"; fi
  use_resource_port "$d" "$2"
  : >"$d/access.log"
  /usr/bin/time -v -o "$d/time.txt" "$build/bin/player" --package "$d/package" --data "$d/data" --cache "$d/cache" \
    --seconds 600 --unpaced >"$d/last.out" 2>&1
  grep -q "TheGame.Init" "$d/data/player.log" || { echo "the player did not reach the game:" >&2; cat "$d/last.out" >&2; exit 1; }
  read -r s rss _ < <(wall_and_rss "$d/time.txt")
  echo "$s $rss $(awk -v m="/$3" '{ if (index($1, m) > 0) { meta += $3; metab += $4 } else { files += $3; filesb += $4 }
                                if (index($1, m ".patches") > 0 && $2 == 200) { ix += $3; ixb += $4 } }
                         END { print files + 0, meta + 0, filesb + 0, metab + 0, ix + 0, ixb + 0 }' "$d/access.log")"
}

# RUNS runs through the port: the median time, the largest peak RSS, and each
# byte count as its one value or "min-max" when the runs differ.
measure_player() { # DIR PORT MANIFESTNAME
  : >"$1/runs.txt"
  for _ in $(seq "$runs"); do run_delta_player "$@" >>"$1/runs.txt"; done
  local out field
  out="$(cut -d' ' -f1 "$1/runs.txt" | median) $(cut -d' ' -f2 "$1/runs.txt" | sort -n | tail -1)"
  for field in 3 4 5 6 7 8; do
    out="$out $(cut -d' ' -f$field "$1/runs.txt" | sort -n | sed -n '1p;$p' | uniq | tr '\n' '-' | sed 's|-$||')"
  done
  echo "$out"
}

# The case laid into the sample app: versions = the sample's 1.0.1 tree with
# the case's tree of that version over it; the first is built into the package.
player_case() { # CASE
  local case=$1 d="$work/p-$1" versions=(1.0.0 1.0.1)
  [ "$case" = e ] && versions=(1.0.0 1.0.1 1.0.2)
  local to=${versions[-1]} from=${versions[-2]}
  mkdir -p "$d/srv"
  start_devserver "$d/srv" "$d/devport" "$d/devserver.log"
  bash "$root/scripts/demo-fixture.sh" "$build" "$d" "$(cat "$d/devport")" >/dev/null
  for v in "${versions[@]}"; do
    rm -rf "$d/t-$v" && cp -r "$d/trees/1.0.1" "$d/t-$v" && cp -r "$work/$case/tree-$v/." "$d/t-$v/"
    python3 - "$d/trees/1.0.1.json" "$work/$case/$v.json" "$d/t-$v.json" <<'PY'
import json, sys
app, case, out = json.load(open(sys.argv[1])), json.load(open(sys.argv[2])), sys.argv[3]
app["resVersion"] = case["resVersion"]
app["bundles"] += [b for b in case["bundles"] if b not in app["bundles"]]
json.dump(app, open(out, "w"))
PY
    "$respack" build --desc "$d/t-$v.json" --tree "$d/t-$v" --out "$d/r-$v" --signing-key "$key" --time 1767225600 --clean >/dev/null
  done
  "$respack" install --version "$d/r-1.0.0" --package "$d/package" >/dev/null
  start_nginx "$d/srv" "$d/nginx" "$d/access.log"
  local np=$ngport sp
  rm -f "$d/slowport"
  python3 "$root/bench/slowlink.py" "$d/slowport" "$np" "$link_rate" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$d/slowport" ] && break; sleep 0.05; done
  sp=$(cat "$d/slowport")
  if [ "$case" = e ]; then # the installed version: an update to 1.0.1 first
    "$respack" publish --version "$d/r-1.0.1" --server-root "$d/srv" >/dev/null
    rm -rf "$d/data0"
    run_delta_player "$d" "$np" - >/dev/null
    mv "$d/data" "$d/data0"
  fi
  local manifest largest
  manifest=$(md5sum "$d/r-$to/VersionedResManifest.txt" | cut -d' ' -f1).txt
  # The largest base of a changed file: what the peak RSS is held to (2 x it + 64 MiB).
  largest=$(python3 - "$d/r-$from/VersionedResManifest.txt" "$d/r-$to/VersionedResManifest.txt" <<'PY'
import sys
def entries(p): return {f[0]: (int(f[1]), f[2]) for f in (l.split(";") for l in open(p).read().split("\n")[1:] if l)}
old, new = entries(sys.argv[1]), entries(sys.argv[2])
print(max([old[p][0] for p, (s, m) in new.items() if p in old and old[p][1] != m] + [0]))
PY
)
  "$respack" publish --version "$d/r-$to" --server-root "$d/srv" >/dev/null
  local whole_u whole_s patch_u patch_s
  whole_u=$(measure_player "$d" "$np" "$manifest")
  whole_s=$(measure_player "$d" "$sp" "$manifest")
  "$respack" publish --version "$d/r-$to" --server-root "$d/srv" --signing-key "$key" --built-in "$d/r-1.0.0" >/dev/null
  patch_u=$(measure_player "$d" "$np" "$manifest")
  patch_s=$(measure_player "$d" "$sp" "$manifest")
  local state
  state=$(machine_state)
  python3 - "$case" "$largest" "$whole_u" "$whole_s" "$patch_u" "$patch_s" "$state" <<'PY'
import sys
case, largest = sys.argv[1], int(sys.argv[2])
def low(v): return int(v.split("-")[0])
def parse(t):
    s, rss, files, meta, filesb, metab, ix, ixb = t.split()
    return {"s": float(s), "rss": int(rss) // 1024, "files": files, "meta": meta, "filesb": filesb, "metab": metab,
            "index": ix, "indexb": ixb}
wu, ws, pu, ps = (parse(t) for t in sys.argv[3:7])
goal = 2 * largest / 1048576 + 64
for name, u, sl in (("whole", wu, ws), ("patches", pu, ps)):
    print(f"{case:<4} {name:<8} {u['files']:>17} {u['filesb']:>17} {u['meta']:>13} {u['s']:>8.2f} {sl['s']:>8.2f} "
          f"{max(u['rss'], sl['rss']):>8} {goal:>8.0f}")
def pct(a, b): return f"{100 * a / b:.2f} %" if b > 0 else "-"
# The patch index and its signature, as the patched runs fetched them.
index, indexb = low(pu["index"]), low(pu["indexb"])
print(f"     patch index and signature: {pu['index']} bytes sent ({pu['indexb']} bodies)")
print(f"     with patches / whole: files and index {pct(low(pu['files']) + index, low(wu['files']))} of the bytes sent, "
      f"{pct(low(pu['filesb']) + indexb, low(wu['filesb']))} of the bodies; all sent "
      f"{pct(low(pu['files']) + low(pu['meta']), low(wu['files']) + low(wu['meta']))}; time unthrottled "
      f"{pu['s'] / wu['s']:.2f}x, at 10 Mbit/s {ps['s'] / ws['s']:.2f}x ({sys.argv[7]})")
PY
  stop_servers
}

echo "== the player: bytes nginx sent, wall time (median of $runs runs) and peak RSS of an update through the boot"
printf "%-4s %-8s %17s %17s %13s %8s %8s %8s %8s\n" case server "files: bytes sent" "of which bodies" "metadata sent" "unthrot." "10Mb/s" "peak RSS" "RSS goal"
printf "%-4s %-8s %17s %17s %13s %8s %8s %8s %8s\n" "" "" "" "" "" "s" "s" "MiB" "MiB"
for case in ${BENCH_DELTA_CASES:-a b c d e}; do player_case "$case"; done
