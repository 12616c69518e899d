#!/usr/bin/env bash
# Configures a CMake preset: `configure.sh PRESET [--settings FILE]`. CMake
# cannot configure a build folder again with another generator than the one it
# was made with (such as Unix Makefiles), so such a folder is removed first.
# --settings names the build settings file the build embeds
# (VELA_BUILD_SETTINGS_FILE; docs/installing.md); without it the build folder
# keeps what it had (at first config/build-settings.json).
set -euo pipefail
usage() {
  echo "usage: scripts/configure.sh PRESET [--settings FILE]   (PRESET: a configure preset in CMakePresets.json)" >&2
  exit 2
}
settings_arg=()
if [ $# -eq 3 ] && [ "$2" = "--settings" ]; then
  if [ ! -f "$3" ]; then
    echo "configure: the build settings file $(printf %q "$3") is missing" >&2
    exit 1
  fi
  settings_arg=("-DVELA_BUILD_SETTINGS_FILE=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")")
elif [ $# -ne 1 ]; then
  usage
fi
cd "$(dirname "$0")/.."
preset=$1

# The preset's generator and build folder, following "inherits".
read -r generator binary_dir < <(python3 - "$preset" <<'PY'
import json, sys
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["configurePresets"]}
def field(name, key):
    p = presets.get(name)
    if p is None:
        return None
    if key in p:
        return p[key]
    for parent in ([p["inherits"]] if isinstance(p.get("inherits"), str) else p.get("inherits", [])):
        value = field(parent, key)
        if value is not None:
            return value
    return None
if sys.argv[1] not in presets:
    sys.exit(f"configure: no configure preset named {sys.argv[1]!r} in CMakePresets.json")
print(field(sys.argv[1], "generator") or "", (field(sys.argv[1], "binaryDir") or "").replace("${sourceDir}", "."))
PY
)

cache="$binary_dir/CMakeCache.txt"
if [ -n "$generator" ] && [ -n "$binary_dir" ] && [ -f "$cache" ]; then
  had=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
  if [ -n "$had" ] && [ "$had" != "$generator" ]; then
    echo "configure: $binary_dir was made with \"$had\", the preset uses \"$generator\": removing it"
    rm -rf "$binary_dir"
  fi
fi
cmake --preset "$preset" "${settings_arg[@]}" >/dev/null
