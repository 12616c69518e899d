# Cross-compiles for 64-bit ARM Linux with Debian's cross compiler and the
# arm64 builds of the libraries (multiarch: /usr/lib/aarch64-linux-gnu, with
# /usr/include shared). Programs of the build run under qemu-aarch64, which
# CTest and test discovery use as the emulator; scripts/deps.sh arm64 installs
# all of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and CMake packages come from the arm64 side only; the
# host's x86-64 ones under /usr/lib/x86_64-linux-gnu must never be picked up.
# Programs (pkg-config, python3) stay the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_IGNORE_PREFIX_PATH /usr/lib/x86_64-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(VELA_QEMU_AARCH64 qemu-aarch64)
if(VELA_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELA_QEMU_AARCH64})
else()
  message(WARNING "qemu-aarch64 not found (Debian package qemu-user): the arm64 build cannot run its tests here")
endif()
