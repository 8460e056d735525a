# The two ways in: `make run` builds and starts the game, `make test` builds with the
# sanitizers and runs every test. Both install missing Debian packages first. `make tsan` runs
# every test again under ThreadSanitizer, in a build folder of its own.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan
PROGRAM := lustrin
# A compiler cache, when the machine has one, makes rebuilds in several checkouts cheap.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache,)

# The test and fuzz trees build with clang, whose front end gets through this code about half again as
# fast as the default compiler's.
SANITIZED_COMPILERS := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

FUZZ_DIR := build/fuzz
# make fuzz: every harness for FUZZ_TIME seconds, FUZZ_JOBS at once; FUZZ_ONLY picks harnesses by name (a regex).
FUZZ_TIME ?= 300
FUZZ_JOBS ?= $(JOBS)
FUZZ_ONLY ?=

.PHONY: run test deps build build-test tsan build-tsan check-format fuzz build-fuzz clean records

deps:
	@bash tools/install-deps.sh

build: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTS_TESTS=OFF -DTS_BENCH=ON $(LAUNCHER) >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build
	$(RELEASE_DIR)/bin/$(PROGRAM) $(ARGS)

build-test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTS_SANITIZE=ON -DTS_BENCH=OFF $(SANITIZED_COMPILERS) $(LAUNCHER) >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	@ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

build-tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTS_TSAN=ON -DTS_SANITIZE=OFF -DTS_BENCH=OFF $(LAUNCHER) >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS)

tsan: build-tsan
	@ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS)

# Every stored level record (tests/records/records.txt) made again by the scripted player, JOBS at
# once; RECORDS picks records by name (a regex).
RECORDS ?= .
records: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTS_SANITIZE=ON -DTS_BENCH=OFF $(SANITIZED_COMPILERS) $(LAUNCHER) >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS) --target ts_level_player
	@bash tools/levelplayer/make-records.sh $(TEST_DIR) $(JOBS) '$(RECORDS)'

# Every C and C++ source against the repository's .clang-format, changing nothing; any file that
# would change fails the check.
SOURCE_FOLDERS := $(wildcard core platform game tests tools bench fuzz)
check-format: deps
	@find $(SOURCE_FOLDERS) \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 | \
		xargs -0 clang-format-14 --dry-run --Werror

build-fuzz:
	@bash tools/install-deps.sh
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTS_FUZZ=ON -DTS_TESTS=OFF -DTS_BENCH=OFF $(SANITIZED_COMPILERS) $(LAUNCHER) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_all

fuzz: build-fuzz
	@bash tools/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_TIME) $(FUZZ_JOBS) '$(FUZZ_ONLY)'

clean:
	rm -rf build
