# Two commands on a fresh Debian 12 machine:
#   make play   installs what is missing, builds the game and its assets, and opens the game window
#   make test   installs what is missing, builds, runs every test, then again under ASan and UBSan
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
ARGS ?=

.PHONY: setup build play test test-normal test-sanitize test-web web bench clean

setup:
	bash scripts/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/app/tazuline $(ARGS)

test-normal: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

test-sanitize: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_BUILD_BENCH=OFF -DVT_BUILD_ASSETS=OFF \
	  -DVT_ASSET_DIR=$(CURDIR)/$(BUILD)/assets
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 600

# The browser build: its unit tests under Node and the page in Debian's chromium.
test-web: setup
	JOBS=$(JOBS) bash tests/web/run

web: setup
	JOBS=$(JOBS) bash scripts/web

test: test-normal test-sanitize test-web

bench: build
	bash bench/run

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-web
