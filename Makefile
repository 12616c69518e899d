# The project's entry points. Each target installs what is missing first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 10

.PHONY: deps demo play test unit fuzz tsan bench release install clean arm64

deps:
	@bash scripts/deps.sh

# The build settings (cipher key and vector, the public key hot code is
# checked with) that the release build embeds: a game's own with
# SETTINGS=FILE (made by `respack keygen --settings FILE`; format in
# docs/installing.md), else the development ones.
SETTINGS ?= config/build-settings.json

release: deps
	bash scripts/configure.sh release --settings "$(SETTINGS)"
	cmake --build --preset release -j $(JOBS)

# Builds only what the demo runs: the player, the tools and the game.
demo: deps
	bash scripts/configure.sh release --settings "$(SETTINGS)"
	cmake --build --preset demo -j $(JOBS)
	bash scripts/demo.sh

# The demo in a desktop window, to play by hand (needs a display).
play: deps
	bash scripts/configure.sh release
	cmake --build --preset demo -j $(JOBS)
	bash scripts/play.sh

test: deps
	bash scripts/configure.sh test
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)
	$(MAKE) --no-print-directory fuzz

fuzz: deps
	bash scripts/configure.sh fuzz
	cmake --build --preset fuzz -j $(JOBS)
	bash scripts/fuzz.sh build/fuzz/bin $(FUZZ_SECONDS)

# The tests labelled "threads" (see tests/CMakeLists.txt), under ThreadSanitizer.
tsan: deps
	bash scripts/configure.sh tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The arm64 cross build and its tests under qemu-aarch64 (docs/porting.md):
# the unit and integration tests, and a boot of the arm64 player against this
# machine's own devserver, which the release build provides.
arm64:
	@bash scripts/deps.sh arm64
	bash scripts/configure.sh release
	cmake --build --preset release --target devserver respack -j $(JOBS)
	bash scripts/configure.sh arm64
	cmake --build --preset arm64 -j $(JOBS)
	ctest --preset arm64 -j $(JOBS)

# The libraries, headers, player, tools and the CMake and pkg-config packages
# (lib/cmake/Vela, lib/pkgconfig/vela.pc) under PREFIX; docs/installing.md.
# It builds only what it installs (the release build, without its tests).
PREFIX ?= /usr/local
install: deps
	bash scripts/configure.sh release --settings "$(SETTINGS)"
	cmake --build --preset install -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX)

bench: release
	@bash scripts/deps.sh bench
	bash scripts/bench.sh

clean:
	rm -rf build
