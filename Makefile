# The README's commands. Each one installs what it lacks, configures, builds and runs.
SHELL := /bin/bash
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

BUILD      := build
BUILD_ASAN := build-asan
BUILD_TSAN := build-tsan
BUILD_FUZZ := build-fuzz
BUILD_BENCH:= build-bench

.PHONY: all deps build asan-build test test-asan test-tsan demo bench fuzz fuzz-smoke clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The render and kernels tests run once more under each lower tier of the pixel kernels: the
# pinned frame checksums and the kernels' references must hold on every tier. The frames must
# also come out alike however many band workers draw them: the lower tiers' runs take 8 and 1
# (tier:workers).
LOWER_SIMD_TIERS := sse2:8 plain:1

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600
	@for run in $(LOWER_SIMD_TIERS); do \
	  tier=$${run%%:*}; workers=$${run##*:}; \
	  echo "== The render and kernels tests again with ORV_SIMD=$$tier ORV_BAND_WORKERS=$$workers"; \
	  ORV_SIMD=$$tier ORV_BAND_WORKERS=$$workers ctest --test-dir $(BUILD) -j $(JOBS) -L '^(render|kernels)$$' \
	    --output-on-failure --timeout 600 || exit 1; \
	done

# The sanitizer build is made with clang, so that CI sees clang too: it builds the tests and the
# fuzz harnesses, its libraries carrying the edge counters that libFuzzer steers by.
$(BUILD_ASAN)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON $(CMAKE_FLAGS)

# intercept_tls_get_addr=0: a sanitizer runtime (GCC 12's did) can take a dynamic TLS block that
# happens to lie 16 bytes into a page for an old glibc's header, and its leak checker then reads
# a bogus range and dies at exit ("Tracer caught signal 11") with no leak found. Which block
# lands there changes with any allocation in the process, so the crash moves between tests.
ASAN_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

asan-build: deps $(BUILD_ASAN)/build.ninja
	cmake --build $(BUILD_ASAN) -j $(JOBS)

test-asan: asan-build
	$(ASAN_ENV) ctest --test-dir $(BUILD_ASAN) -j $(JOBS) --output-on-failure --timeout 1200

$(BUILD_TSAN)/build.ninja:
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_TSAN=ON $(CMAKE_FLAGS)

test-tsan: deps $(BUILD_TSAN)/build.ninja
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(BUILD_TSAN) -j $(JOBS) -L threads --output-on-failure

demo: build
	bash scripts/demo $(BUILD)

$(BUILD_BENCH)/build.ninja:
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BENCH=ON -DORV_TESTS=OFF $(CMAKE_FLAGS)

bench: deps $(BUILD_BENCH)/build.ninja
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	bash scripts/bench $(BUILD_BENCH)

$(BUILD_FUZZ)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_FUZZ=ON -DORV_TESTS=OFF $(CMAKE_FLAGS)

fuzz: deps $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@echo "fuzz harnesses are in $(BUILD_FUZZ)/fuzz; scripts/fuzz <name> [seconds] runs one"

# What CI asks of the fuzz harnesses: that they build with clang and that every one runs its
# seeds and a fixed number of inputs more without a finding. They run from the sanitizer build;
# the seed of libFuzzer's choices and the number of runs are fixed, so that a run takes the same
# inputs in the same order on every machine and a finding is found again by the same command.
FUZZ_RUNS ?= 3000
fuzz-smoke: asan-build
	@harnesses=$$(find $(BUILD_ASAN)/fuzz -maxdepth 1 -type f -perm -u+x 2>/dev/null | sort); \
	if [[ -z "$$harnesses" ]]; then \
	  echo "fuzz-smoke: $(BUILD_ASAN) has no fuzz harnesses: it was configured with another compiler than clang (remove it and run again)" >&2; \
	  exit 1; \
	fi; \
	failed=0; \
	for bin in $$harnesses; do \
	  $(ASAN_ENV) ORV_FUZZ_SEED=1 ORV_FUZZ_RUNS=$(FUZZ_RUNS) bash scripts/fuzz $$(basename $$bin) 600 $(BUILD_ASAN) || failed=1; \
	done; \
	exit $$failed

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_FUZZ) $(BUILD_BENCH) out
