#!/usr/bin/env bash
# Lays out the sample app for a demo or an end-to-end test:
#   WORK/res/1.0.0, WORK/res/1.0.1   resource versions built by respack from game/res
#                                    with the game modules of that version
#   WORK/package                     the app package: the shell's built-in resources,
#                                    the metadata images, AppConfig and version 1.0.0
#   WORK/server                      version 1.0.1 published for the devserver (or nginx)
# usage: demo-fixture.sh BUILD_DIR WORK_DIR PORT [RESOURCE_PORT [GAME_SERVER]]
#   PORT is where the version-check service listens, RESOURCE_PORT the resource
#   server (default: the same devserver), GAME_SERVER the lobby (host:port) the
#   game talks to once its first screen is up (default: none).
# STAY=1 in the environment keeps the game running once its first screen is
# up (a person plays it in a window); otherwise a run ends by itself there.
set -euo pipefail
if [ $# -lt 3 ] || [ $# -gt 5 ]; then
  echo "usage: demo-fixture.sh BUILD_DIR WORK_DIR PORT [RESOURCE_PORT [GAME_SERVER]]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$2
port=$3
res_port=${4:-$3}
game_server=${5:-}
channel=gp
# VELA_RESPACK: a respack of another build (a cross build packs with the host's)
respack="${VELA_RESPACK:-$build/bin/respack}"
key="$root/config/dev-keys/hot-code-signing.key"

mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "$work/trees" "$work/res" "$work/package"
mkdir -p "$work/trees" "$work/res" "$work/server"

for version in 1.0.0 1.0.1; do
  tree="$work/trees/$version"
  cp -r "$root/game/res" "$tree"
  mkdir -p "$tree/RawFiles/HotDlls"
  cp "$build/HotDlls/$version/"*.dll.bytes "$tree/RawFiles/HotDlls/"
  # a headless run ends by itself once the game's first screen is up
  [ "${STAY:-}" = 1 ] || sed -i 's/^quitWhenFirstScreenReady;false$/quitWhenFirstScreenReady;true/' "$tree/RawFiles/Txts/GameSettings.txt"
  if [ -n "$game_server" ]; then echo "gameServer;$game_server" >> "$tree/RawFiles/Txts/GameSettings.txt"; fi
  cat > "$work/trees/$version.json" <<JSON
{"channel": "$channel", "appVersion": "1.0.0", "resVersion": "$version", "branch": "main",
 "vcsHash": "demo", "platform": "Android", "buildTime": 1767225600,
 "bundles": [{"name": "Prefabs"}, {"name": "Audio"}]}
JSON
  "$respack" build --desc "$work/trees/$version.json" --tree "$tree" --out "$work/res/$version" \
    --signing-key "$key" --time 1767225600 --clean >/dev/null
done

pkg="$work/package"
mkdir -p "$pkg/Resources/AOTDlls"
cp -r "$root/app/package/Resources/." "$pkg/Resources/"
cp "$build/AOTDlls/"*.bytes "$pkg/Resources/AOTDlls/"
cat > "$pkg/Resources/AppConfig.asset" <<JSON
{"type": "AppConfig", "data": {"channel": "$channel", "channelName": "GooglePlay",
  "packageName": "com.vela.sample", "appDownloadURL": "http://127.0.0.1:$port/download/app",
  "appVersion": "1.0.0", "appVerCode": 1, "useHotCodeRuntime": true, "allowAppUpdate": true,
  "resUseMode": 2, "builtInResType": 1,
  "fetchUpdateURL": "http://127.0.0.1:$port", "resUpdateURL": "http://127.0.0.1:$res_port"}}
JSON
"$respack" install --version "$work/res/1.0.0" --package "$pkg" >/dev/null
# Signed, with the built-in version as a base: the server offers a patch index
# beside the manifest, and the update takes the game module as a patch.
"$respack" publish --version "$work/res/1.0.1" --server-root "$work/server" \
  --signing-key "$key" --built-in "$work/res/1.0.0"
