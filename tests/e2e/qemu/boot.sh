#!/usr/bin/env bash
# The arm64 player, run under qemu-aarch64, boots the sample app from 1.0.0 in
# its package, updates to 1.0.1 from the build machine's own (x86-64) devserver
# and enters the game; a second start downloads nothing. The resources are
# packed by the host's respack around the arm64 build's game modules, as a
# release for a phone would be.
#   boot.sh ARM64_BUILD_DIR EMULATOR [HOST_BIN_DIR]
# HOST_BIN_DIR (default: build/release/bin, else build/test/bin) holds the
# host's devserver and respack. Exits 77 (skipped) where qemu or the host's
# tools are missing, saying which.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: boot.sh ARM64_BUILD_DIR EMULATOR [HOST_BIN_DIR]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
emulator=$2
host_bin=${3:-}

if [ -z "$emulator" ] || ! command -v "$emulator" >/dev/null 2>&1; then
  echo "qemu boot: skipped: no qemu-aarch64 to run the arm64 player (Debian package qemu-user; bash scripts/deps.sh arm64)"
  exit 77
fi
if [ -z "$host_bin" ]; then
  for candidate in "$root/build/release/bin" "$root/build/test/bin"; do
    if [ -x "$candidate/devserver" ] && [ -x "$candidate/respack" ]; then host_bin=$candidate; break; fi
  done
fi
if [ -z "$host_bin" ] || [ ! -x "$host_bin/devserver" ] || [ ! -x "$host_bin/respack" ]; then
  echo "qemu boot: skipped: no host devserver and respack (build them: cmake --build --preset release --target devserver respack)"
  exit 77
fi

# The player must really be an arm64 program, or this test shows nothing.
machine=$(od -An -tu2 -j18 -N2 "$build/bin/player" | tr -d ' ')
if [ "$machine" != 183 ]; then
  echo "qemu boot: $build/bin/player is not an arm64 program (ELF machine $machine)" >&2
  exit 1
fi

work="$build/qemu-boot"
rm -rf "$work"
mkdir -p "$work/server"
"$host_bin/devserver" --root "$work/server" --port-file "$work/port" >"$work/devserver.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.05; done
if [ ! -s "$work/port" ]; then
  echo "qemu boot: the devserver did not start:" >&2
  cat "$work/devserver.log" >&2
  exit 1
fi
port=$(cat "$work/port")
echo "devserver ($host_bin) on port $port; player $build/bin/player under $emulator"

VELA_RESPACK="$host_bin/respack" bash "$root/scripts/demo-fixture.sh" "$build" "$work" "$port" >"$work/fixture.log" 2>&1 || {
  echo "qemu boot: packing the sample app failed:" >&2
  cat "$work/fixture.log" >&2
  exit 1
}

log="$work/data/persistent/player.log"
# Runs the player once; fails the test unless it exits 0 and enters the game on 1.0.1.
start() {
  local name=$1 before=0 status=0
  [ -f "$log" ] && before=$(wc -c <"$log")
  "$emulator" "$build/bin/player" --package "$work/package" --data "$work/data/persistent" \
    --cache "$work/data/cache" --seconds 120 >"$work/$name.out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "qemu boot: the $name start exited $status:" >&2
    tail -n 40 "$work/$name.out" >&2
    exit 1
  fi
  if ! tail -c +"$((before + 1))" "$log" | grep -q "TheGame.Init: game version 1.0.1, res version 1.0.1"; then
    echo "qemu boot: the $name start did not enter the game on 1.0.1:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}
requests() { grep -c "^GET " "$work/devserver.log" || true; }

start first
if ! grep -q "Download Files..." "$work/first.out"; then
  echo "qemu boot: the first start downloaded nothing:" >&2
  tail -n 40 "$work/first.out" >&2
  exit 1
fi
after_first=$(requests)
start second
after_second=$(requests)
if [ "$after_second" -ne "$after_first" ]; then
  echo "qemu boot: the second start requested $((after_second - after_first)) files again" >&2
  exit 1
fi
echo "qemu boot: the arm64 player updated 1.0.0 -> 1.0.1 ($after_first files from the devserver) and entered the game; the second start downloaded nothing"
