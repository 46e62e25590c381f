# The two commands of the README. Both install what the build needs first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: test deps configure build clean fuzz fuzz-corpus

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)

# The fuzz targets of Fuzz/ (clang, libFuzzer), built in build-fuzz by scripts/fuzz.
# `make fuzz` fuzzes each target for FUZZ_SECONDS, at most FUZZ_JOBS side by side;
# `make fuzz-corpus` runs each once over its checked-in corpus.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz run

fuzz-corpus: deps
	FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz corpus
