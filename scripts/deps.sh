#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# As root it runs apt-get; otherwise it prints the exact command and stops.
# `deps.sh bench` also installs what only the benchmarks use.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ make pkg-config git
  zlib1g-dev libssl-dev openssl
  nlohmann-json3-dev libcurl4-openssl-dev libfmt-dev libzip-dev zip unzip
  libsndfile1-dev vorbis-tools
  libasio-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libcairo2-dev libfreetype-dev fonts-dejavu-core fonts-wqy-microhei
  libcli11-dev
  libzstd-dev
  nginx curl gzip python3 time
  strace
)
if [ "${1:-}" = bench ]; then
  PACKAGES+=(wrk)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "deps: run as root: apt-get update && apt-get install -y ${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
