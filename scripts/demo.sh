#!/usr/bin/env bash
# The main job: runs the player headless from the release build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/build/release/bin/player" --frames 10
