#!/usr/bin/env bash
# Runs every benchmark of the release build, then the scenario scripts under bench/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for b in "$root"/build/release/bin/bench_*; do
  echo "== $(basename "$b")"
  "$b"
done
for s in "$root"/bench/*.sh; do
  echo "== $(basename "$s")"
  bash "$s"
done
