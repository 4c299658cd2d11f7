# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
# Where `make install` puts bin/parlenza and share/man/man1/parlenza.1.
PREFIX ?= /usr/local

.PHONY: all build run test bench install clean sanitize fuzz fuzz-build fuzz-short roundtrip-all soak

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Starts the program in the directory make was started from.
run: build
	$(abspath $(BUILD))/parlenza

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Figures, not tests: idle CPU and wake-ups, bytes sent to the terminal,
# start-up with a full records file, bytes of one PgDn, purge times.
bench: build
	bash bench/idle_bench.sh $(BUILD)
	python3 bench/output_bench.py $(BUILD)
	python3 bench/startup_bench.py $(BUILD)
	python3 bench/pgdn_bytes.py $(BUILD)/parlenza
	cmake --build $(BUILD) --target bench_purge -j $(JOBS)
	$(BUILD)/bench_purge

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)

# Every test (unit, in-process and, being quick, the end-to-end ones through
# the sanitized binary) and a long headless session, built with
# AddressSanitizer and UndefinedBehaviorSanitizer; the first report fails.
SANITIZE_BUILD ?= build-sanitize
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
SOAK_KEYS ?= 50000

sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLENZA_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cmake --build $(SANITIZE_BUILD) --target bench_soak -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)
	$(SANITIZER_ENV) $(SANITIZE_BUILD)/bench_soak --keys $(SOAK_KEYS)

# libFuzzer targets, built with clang in a build of their own. `make fuzz`
# runs each for FUZZ_SECONDS; `make fuzz-short` is the quick run CI makes.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 240
FUZZ_TARGETS = fuzz_entry fuzz_forms fuzz_scores fuzz_session

$(FUZZ_BUILD)/CMakeCache.txt:
	CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

fuzz-build: $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	for t in $(FUZZ_TARGETS); do bash fuzz/run.sh $(FUZZ_BUILD) $$t $(FUZZ_SECONDS) || exit 1; done

# The real-form round trip for all 2^32 floats (a few minutes on every core).
roundtrip-all: fuzz-build
	$(FUZZ_BUILD)/real_roundtrip_all

fuzz-short: fuzz-build
	for t in $(FUZZ_TARGETS); do bash fuzz/run.sh $(FUZZ_BUILD) $$t 30 || exit 1; done

# Long runs, not for CI: SIGKILLs at random moments of saves and purges of a
# 5,000-golfer file through the real program, and the headless session at
# length under the sanitizers.
SOAK_KILLS ?= 1000

soak: build sanitize
	python3 bench/soak_kill.py $(BUILD)/parlenza --kills $(SOAK_KILLS) --golfers 5000
	for seed in 2 3 4; do $(SANITIZER_ENV) $(SANITIZE_BUILD)/bench_soak --keys 100000 --seed $$seed || exit 1; done
