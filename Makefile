# Shortcuts; on a fresh machine (no make yet) use the scripts they stand for:
#   make play   = scripts/play $(ARGS): installs what is missing, builds, opens the game window
#   make test   = scripts/test: installs what is missing, builds with warnings as errors and runs
#                 every test, installs that build into a staging folder and plays three rounds
#                 with the installed game (test-install), then again under ASan and UBSan, and
#                 the tests of the code with threads under ThreadSanitizer (test-tsan)
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
# The test programs of the code with threads (database clients and server, game-services client,
# the app's start and quit; CTest label "threads", collected by the threads_tests target): only
# these are built and run under ThreadSanitizer.
TSAN_TARGETS ?= threads_tests
ARGS ?=
# Warnings as errors: left as configured for a plain build (VT_WERROR is off by default), on for
# every test stage (a target-specific value, inherited by the stages' prerequisites).
WERROR ?=
export JOBS BUILD

.PHONY: setup build play test test-normal test-install test-sanitize test-tsan test-web web bench check-builds clean

setup:
	@scripts/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(WERROR),-DVT_WERROR=$(WERROR))
	cmake --build $(BUILD) -j $(JOBS)

play:
	scripts/play $(ARGS)

test-normal: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# The normal build installed into a staging folder, played from there (packaging/check-install).
test-install: test-normal
	packaging/check-install $(BUILD)

test-sanitize: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_BUILD_BENCH=OFF -DVT_BUILD_ASSETS=OFF \
	  $(if $(WERROR),-DVT_WERROR=$(WERROR)) \
	  -DVT_ASSET_DIR=$(CURDIR)/$(BUILD)/assets
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 600

# Needs the normal build's assets (the game under test reads them).
test-tsan: build
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE_THREAD=ON -DVT_BUILD_BENCH=OFF -DVT_BUILD_ASSETS=OFF \
	  $(if $(WERROR),-DVT_WERROR=$(WERROR)) \
	  -DVT_ASSET_DIR=$(CURDIR)/$(BUILD)/assets
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --test-dir $(TSAN_BUILD) -L threads --output-on-failure -j $(JOBS) --timeout 600

# The browser build: its unit tests under Node and the page in Debian's chromium.
test-web: setup
	WERROR=$(WERROR) bash tests/web/run

web: setup
	bash scripts/web

test test-normal test-install test-sanitize test-tsan test-web: WERROR = ON
test: test-normal test-install test-sanitize test-tsan test-web

bench: build
	bash bench/run

check-builds:
	scripts/check-builds

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-check-* build-web
