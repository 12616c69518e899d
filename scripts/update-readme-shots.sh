#!/usr/bin/env bash
# Regenerates the pictures the README shows (docs/images/) from the
# screenshots of `make demo`: the launch panel while it downloads the update,
# the last frame of the first start (the game's first screen) - or, while
# that screen draws nothing, the launch panel copying the files - and the
# Levels list of the third start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shots="$root/build/release/demo/shots"
make -C "$root" --no-print-directory demo JOBS="${JOBS:-4}" >/dev/null
# The first frame whose UI tree shows the download phase with its progress.
download=$(grep -l '| Download Files' "$shots"/ui-frame-*.txt | sort | sed -n 2p)
[ -n "$download" ] || download=$(grep -l '| Download Files' "$shots"/ui-frame-*.txt | sort | head -1)
picture="$shots/$(basename "$download" .txt | sed 's/^ui-//').png"
last=$(ls "$shots"/ui-frame-*.txt | sort | tail -1)
if ! grep -qE '^    (Image|RawImage|Text|RichText) ' "$last"; then
  last=$(grep -l '| Copy Files' "$shots"/ui-frame-*.txt | sort | tail -1)
fi
second="$shots/$(basename "$last" .txt | sed 's/^ui-//').png"
mkdir -p "$root/docs/images"
cp "$picture" "$root/docs/images/demo-1.png"
cp "$second" "$root/docs/images/demo-2.png"
cp "$root/build/release/demo/shots-ui/frame-000365.png" "$root/docs/images/demo-3.png"
echo "docs/images/demo-1.png <- $(basename "$picture")"
echo "docs/images/demo-2.png <- $(basename "$second")"
echo "docs/images/demo-3.png <- frame-000365.png of the third start"
