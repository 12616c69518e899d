#!/usr/bin/env bash
# Rewrites the checked-in expected UI dumps from the current build of the test
# preset: run it after a change to a panel's template or to the dump, then
# review the change with `git diff tests/` before committing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/configure.sh test
cmake --build --preset test -j "${JOBS:-4}"
VELA_UPDATE_EXPECTED=1 ctest --preset test -R 'PanelDumpTest' --output-on-failure | grep -E 'expected file written|tests passed|Failed' || true
git status --short -- tests/
echo "pictures of the same states: build/test/expected-ui/*.png"
