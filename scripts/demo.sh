#!/usr/bin/env bash
# The main job: runs the player headless from the release build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/build/release/bin/player" --data "$work/data" --cache "$work/cache" --seconds 1
