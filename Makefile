# Everyday commands. Each one installs what the machine is missing first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench screenshots clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: build
	build/bin/hwirodam

test: build
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	build/bench/bin/hwirodam_bench

# Every screen at 1440 x 900 and 1100 x 740, as PNG files to look at.
screenshots: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS) --target hwirodam_screenshots
	build/bench/bin/hwirodam_screenshots build/screenshots

clean:
	rm -rf build

.PHONY: web serve
# Browser build: wasm libraries are cached outside the clone.
web: deps
	scripts/web-build

serve: web
	scripts/serve
