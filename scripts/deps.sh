#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# As root it runs apt-get; otherwise it prints the exact command and stops.
# `deps.sh bench` also installs what only the benchmarks use; `deps.sh arm64`
# the arm64 cross compiler, qemu-user and the arm64 builds of the libraries
# (Debian multiarch: they must be the same versions as the amd64 ones, so apt
# may upgrade those to the archive's current point release alongside).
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
  libsdl2-dev xvfb xdotool x11-apps
  libzstd-dev
  nginx curl gzip python3 time
  strace
)
if [ "${1:-}" = bench ]; then
  PACKAGES+=(wrk)
fi
# The arm64 build links the arm64 builds of the libraries above: every
# "-dev" package of the list whose installed amd64 build is Multi-Arch "same"
# (header-only ones are architecture-independent), so that a library added
# above reaches the arm64 build too. Left out: what only the fuzz targets,
# the benchmarks and the desktop window use.
ARM64_LEFT_OUT=" libclang-rt-14-dev libbenchmark-dev libsdl2-dev "
if [ "${1:-}" = arm64 ]; then
  bash "$0" # the amd64 packages first: the arm64 list follows them
  native=$(dpkg --print-architecture)
  arm64_libraries=()
  for p in "${PACKAGES[@]}"; do
    case "$p" in *-dev) ;; *) continue ;; esac
    case "$ARM64_LEFT_OUT" in *" $p "*) continue ;; esac
    if [ "$(dpkg-query -W -f='${Multi-Arch}' "$p:$native" 2>/dev/null)" = same ]; then arm64_libraries+=("$p:arm64"); fi
  done
  PACKAGES+=(gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-user "${arm64_libraries[@]}")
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

add_arch=""
if [ "${1:-}" = arm64 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  add_arch="dpkg --add-architecture arm64 && "
fi

echo "deps: missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "deps: run as root: ${add_arch}apt-get update && apt-get install -y ${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# Several builds may install at once: wait for another apt or dpkg to let go
# of its lock instead of failing.
apt_options=(-o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
if [ -n "$add_arch" ]; then
  dpkg --add-architecture arm64
fi
# The timeout covers dpkg's lock; the package lists' lock is not waited for.
for try in 1 2 3 4 5 6 7 8 9 10; do
  apt-get "${apt_options[@]}" update -qq && break
  [ "$try" -lt 10 ] || exit 1
  echo "deps: apt-get update failed (another apt may hold its lock); again in 30 s"
  sleep 30
done
apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}"
