# Everyday commands. Each one installs what the machine is missing first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: deps test-deps build run test bench screenshots clean

# The native game needs only the "native" package group; the tests need all.
deps:
	@scripts/install-deps native

test-deps:
	@scripts/install-deps all

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: build
	build/bin/hwirodam

test: test-deps build
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

bench: test-deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	build/bench/bin/hwirodam_bench

# Every screen on the window the game picks for each desktop, as PNG files
# to look at; WxH+max also shows the window maximised. For example
# make screenshots DESKTOPS="1366x768 1920x1080+max"
DESKTOPS ?=
screenshots: test-deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS) --target hwirodam_screenshots
	build/bench/bin/hwirodam_screenshots build/screenshots $(DESKTOPS)

clean:
	rm -rf build

.PHONY: web serve
# Browser build: wasm libraries are cached outside the clone.
web: deps
	@scripts/install-deps web
	scripts/web-build

serve: web
	scripts/serve

.PHONY: soak fuzz package
# The random-input soak under ASan and UBSan: SOAK_FRAMES frames (a random
# seed unless SOAK_SEED is given), then the session log checked in Python.
SOAK_FRAMES ?= 1000000
soak: test-deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS) --target hwirodam_soak
	python3 tests/soak/run_soak.py build/debug/bin/hwirodam_soak --frames $(SOAK_FRAMES) \
		--draw-every 16 $(if $(SOAK_SEED),--seed $(SOAK_SEED))

# Every libFuzzer target for FUZZ_SECONDS each, in the clang tree the test
# suite also uses; crash inputs are kept in build/fuzz-findings.
FUZZ_SECONDS ?= 60
fuzz: test-deps
	JOBS=$(JOBS) python3 tests/fuzz/run_fuzz.py all --source . --build build/debug-fuzz \
		--seconds $(FUZZ_SECONDS) --keep build/fuzz-findings

# The .deb and the .tar.gz from an optimised tree of their own.
package: test-deps
	cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DHWIRODAM_BUILD_TESTS=OFF >/dev/null
	cmake --build build/package -j $(JOBS)
	cpack --config build/package/CPackConfig.cmake -B build/package/packages
	@ls -l build/package/packages/*.deb build/package/packages/*.tar.gz
