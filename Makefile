# Everyday commands. Each one installs what the machine is missing first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: deps test-deps build run test check lint bench screenshots clean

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

# The unit tier alone: its programs in the debug tree, then only those tests.
check: test-deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS) --target hwirodam_unit_tests
	ctest --preset debug -L '^unit$$' -j $(JOBS)

# The lint tier alone: formatting, clang-tidy, the floors.
lint: test-deps
	cmake --preset debug >/dev/null
	ctest --preset debug -L '^lint$$' -j $(JOBS)

bench: test-deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	build/bench/bin/hwirodam_bench
	build/bench/bin/hwirodam_still_bench
	build/bench/bin/hwirodam_records_bench
	bench/native_startup.py build/bench
	@$(MAKE) --no-print-directory bench-web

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

.PHONY: bench-web
# The browser build through scripts/serve in headless Chromium: first-visit
# bytes (raw, gzip, brotli), main-thread time of still screens against an
# empty animation loop, and key-to-frame latency.
bench-web: web
	bench/web_bench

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

# The .deb and the .tar.gz from an optimised tree of their own, with Debian's
# hardening flags; -ffile-prefix-map among them keeps this clone's path out of
# the program, as HWIRODAM_SOURCE_TREE_PATHS=OFF does for the resource paths.
# Warnings stay warnings here: _FORTIFY_SOURCE marks more results as must-use
# than the other trees see, and a distribution's flags must not break the build.
PACKAGE_BUILD ?= build/package
package: test-deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHWIRODAM_BUILD_TESTS=OFF \
		-DHWIRODAM_SOURCE_TREE_PATHS=OFF -DHWIRODAM_WERROR=OFF \
		-DCMAKE_CXX_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
		-DCMAKE_C_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" >/dev/null
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	rm -rf $(PACKAGE_BUILD)/packages
	cpack --config $(PACKAGE_BUILD)/CPackConfig.cmake -B $(PACKAGE_BUILD)/packages >/dev/null
	@ls -l $(PACKAGE_BUILD)/packages/*.deb $(PACKAGE_BUILD)/packages/*.tar.gz

.PHONY: windows
# The Windows program, cross-built: build/windows/ (the folder as it ships),
# and build/windows-dist/ with the portable .zip and the installer. The
# Windows libraries are built once per machine, cached outside the clone.
windows:
	@scripts/install-deps windows
	deps=$$(JOBS=$(JOBS) scripts/build-windows-deps | tail -n1) && \
	  cmake --preset windows -DHWIRODAM_WINDOWS_DEPS="$$deps" >/dev/null
	cmake --build --preset windows -j $(JOBS) --target windows_dist
	@ls -l build/windows-dist/
