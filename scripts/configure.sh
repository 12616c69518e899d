#!/usr/bin/env bash
# Configures a CMake preset: `configure.sh PRESET`. A build folder made
# earlier with another generator (the presets once used Makefiles) cannot be
# configured again with a new one, so such a folder is removed first.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 1 ]; then
  echo "usage: scripts/configure.sh PRESET   (one of the configure presets in CMakePresets.json)" >&2
  exit 2
fi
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
cmake --preset "$preset" >/dev/null
