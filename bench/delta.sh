#!/usr/bin/env bash
# Bytes an update needs with the patches and compressed copies that respack
# publishes, against the whole files it downloads today, for five cases built
# here (synthetic data, and the sample game's two module builds):
#   a  one 20 MiB bundle (80 textures of 256 KiB) with one texture replaced
#   b  the rebuilt game modules (the build's HotDlls/1.0.0 -> 1.0.1)
#   c  a table of 200,000 rows with 1 % new rows spread through it
#   d  2,000 small files of which 100 changed slightly
#   e  a file reverted to its built-in content
# For each: the whole-file bytes, the bytes with patches (per changed file the
# smallest of whole file, compressed copy and patch from the installed
# version, plus the index and its signature), their ratio, the transfer time both would take at 10 Mbit/s
# (computed from the bytes), and respack's publish time, peak RSS and patch
# time per MiB of changed files, with the machine's load.
# usage: bench/delta.sh   (BENCH_BUILD=DIR uses another build than build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build/release}
respack="$build/bin/respack"
key="$root/config/dev-keys/hot-code-signing.key"
[ -x "$respack" ] || { echo "delta: no respack in $build/bin (make release)" >&2; exit 1; }
work=$(mktemp -d /tmp/vela-bench-delta-XXXXXX)
trap 'rm -rf "$work"' EXIT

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
printf "%-4s %7s %13s %13s %9s %7s %9s %9s %9s %8s %9s\n" case files "whole bytes" "with patches" "of which" ratio "10Mb/s" "10Mb/s" publish "peak RSS" "s per MiB"
printf "%-4s %7s %13s %13s %9s %7s %9s %9s %9s %8s %9s\n" "" changed "" "" "index" "" "whole s" "patch s" "s" "MiB" "changed"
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
  printf "%-4s %7d %13d %13d %9d %7s %9s %9s %9s %8d %9s\n" "$case" "$changed" "$whole" "$delta" "$index" "$ratio" \
    "$(rate_seconds "$whole")" "$(rate_seconds "$delta")" "$seconds" $((rss / 1024)) "$per_mib"
done
echo "(e: the player also holds the built-in file under the target's name; reusing it, as the updater does not yet, would send 0 bytes)"
