# Thin front door over CMake; see README.md.
PRESET ?= debug
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build test asan fuzz demo ad bench install uninstall deb clean

all: build

deps:
	@scripts/deps $(PRESET)

# Configured again when the presets change, so a build folder follows them.
configure: deps
	@if [ ! -f $(BUILD)/preset.stamp ] || [ CMakePresets.json -nt $(BUILD)/preset.stamp ]; then \
	  cmake --preset $(PRESET) >/dev/null && touch $(BUILD)/preset.stamp; fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# Fuzz targets, built with clang apart from the gcc builds; FUZZ_SECONDS each.
fuzz:
	@$(MAKE) --no-print-directory build PRESET=fuzz
	@scripts/fuzz build/fuzz

demo: build
	@scripts/demo $(BUILD)

ad: build
	@$(BUILD)/bbsad

bench:
	@$(MAKE) --no-print-directory build PRESET=release
	@cmake --build build/release --target benchmarks -j $(JOBS)
	@for b in build/release/bench_*; do [ -x "$$b" ] && "$$b"; done; true

# A release build, installed under $(DESTDIR)$(PREFIX).
install:
	@$(MAKE) --no-print-directory build PRESET=release
	@DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

# Removes what `make install` put under the same $(DESTDIR)$(PREFIX).
uninstall:
	@$(MAKE) --no-print-directory configure PRESET=release
	@DESTDIR="$(DESTDIR)" cmake -DBUILD_DIR=build/release -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake

# A Debian package of the release build, in build/release.
deb:
	@$(MAKE) --no-print-directory build PRESET=release
	@cd build/release && cpack -G DEB

clean:
	rm -rf build
