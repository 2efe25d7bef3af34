# Entry points for people and CI. Every target installs what it needs first.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: setup configure build run test check-format bench install-plugins screenshots sanitize fuzz fresh-machine clean

setup:
	@scripts/setup.sh test

configure:
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: setup configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run:
	@scripts/setup.sh build
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target ZororevaVevu_Standalone
	@scripts/run-standalone.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 900

check-format: setup
	@scripts/check-format.sh

bench: build
	@scripts/run-benchmarks.sh $(BUILD_DIR)

install-plugins: build
	@scripts/install-plugins.sh $(BUILD_DIR)

screenshots: build
	@scripts/screenshots.sh $(BUILD_DIR)

sanitize:
	@scripts/setup.sh sanitize
	@scripts/run-sanitizers.sh

fuzz:
	@scripts/setup.sh sanitize
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzzers.sh

# The README's test command on a new minimal Debian 12 (as root; the bare system is cached outside the tree).
fresh-machine:
	@scripts/check-fresh-machine.sh

clean:
	@rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz
