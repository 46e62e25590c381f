# The README's commands. Each installs what the build needs first.
#
#   make run     a Release tree without tests or benchmarks: builds Tolvi, TolviModel and TolviWidgets
#                and starts Tolvi
#   make test    the whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer (warnings are
#                errors; benchmarks are built there too, and every fuzz target replays its checked-in
#                corpus there), then the tests of the libraries that own threads under ThreadSanitizer
#   make bench   a Release tree, running every benchmark
BUILD_DIR ?= build
TSAN_DIR ?= build-tsan
BENCH_DIR ?= build-release
JOBS ?= $(shell nproc)
# One test more than there are cores: the desktop suites spend most of their time waiting on their
# applications, and the test beside them fills it.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 1 )))
# Desktop suites side by side, each in a session of its own: one per four cores, at least one.
DESKTOP_SLOTS ?= $(shell echo $$(( $(JOBS) / 4 > 1 ? $(JOBS) / 4 : 1 )))
CMAKE_FLAGS ?=
BENCH_FLAGS ?=
# The sanitizer trees' compiler (scripts/install-deps installs it): clang compiles this code under
# AddressSanitizer and UndefinedBehaviorSanitizer in less than half the time g++ takes, and under
# ThreadSanitizer in about 60 % of it (the tree's tests take no longer). The Release tree keeps the
# system's c++.
SANITIZER_CXX ?= clang++-19

.PHONY: run test test-asan test-tsan bench deps clean fuzz fuzz-corpus

deps:
	bash scripts/install-deps

# The Release tree is shared with `make bench`: each states whether it wants the benchmarks.
run: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_TESTS=OFF -DTOLVI_BUILD_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target Tolvi TolviModel TolviWidgets
	$(BENCH_DIR)/Tolvi

test: test-asan test-tsan

test-asan: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_CXX_COMPILER=$(SANITIZER_CXX) -DTOLVI_SANITIZE=ON -DTOLVI_WERROR=ON -DTOLVI_DESKTOP_SLOTS=$(DESKTOP_SLOTS) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(TEST_JOBS)

test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_CXX_COMPILER=$(SANITIZER_CXX) -DTOLVI_TSAN=ON -DTOLVI_WERROR=ON -DTOLVI_BUILD_BENCHMARKS=OFF -DTOLVI_DESKTOP_SLOTS=$(DESKTOP_SLOTS) $(CMAKE_FLAGS)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target tolvi_thread_tests
	ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(TEST_JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_TESTS=OFF -DTOLVI_BUILD_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bash scripts/run-benchmarks $(BENCH_DIR)/Benchmarks $(BENCH_FLAGS)

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR) $(BENCH_DIR)

# The fuzz targets of Fuzz/ (clang, libFuzzer), built in build-fuzz by scripts/fuzz.
# `make fuzz` fuzzes each target for FUZZ_SECONDS, at most FUZZ_JOBS side by side;
# `make fuzz-corpus` runs each once over its checked-in corpus in that tree (`make test` replays the
# same corpora in its AddressSanitizer tree).
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz run

fuzz-corpus: deps
	FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz corpus
