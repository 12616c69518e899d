#!/usr/bin/env bash
# Runs every fuzz target in <bin-dir> for <seconds> each, starting from its
# seed corpus under tests/fuzz/corpus/<target>/ when there is one.
set -euo pipefail
bin_dir=${1:-build/fuzz/bin}
seconds=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
# Each target runs in a scratch directory, so the binaries are named absolutely.
[ -d "$bin_dir" ] && bin_dir=$(cd "$bin_dir" && pwd)
shopt -s nullglob
targets=("$bin_dir"/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets built"
  exit 0
fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  work=$(mktemp -d)
  seeds=()
  [ -d "$root/tests/fuzz/corpus/$name" ] && seeds=("$root/tests/fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  (cd "$work" && "$t" -max_total_time="$seconds" -print_final_stats=0 "$work" "${seeds[@]}" >"$work/log" 2>&1) || {
    echo "fuzz: $name found a failure:"; tail -50 "$work/log"; exit 1; }
  rm -rf "$work"
done
echo "fuzz: all targets ran clean"
