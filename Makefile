# The two commands of the README: `make run` and `make test`. Each first runs
# scripts/setup.sh, which installs the Debian/Ubuntu packages it needs that are
# missing (program only for `make run`: no GoogleTest).
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
# Extra arguments for CMake's configure, and for the program under `make run`.
CMAKE_ARGS ?=
ARGS ?=
SETUP = bash scripts/setup.sh
# Where `make install` puts bin/parlenza, share/man/man1/parlenza.1.gz and
# share/bash-completion/completions/parlenza.
PREFIX ?= /usr/local

.PHONY: all build run test bench install deb clean sanitize fuzz fuzz-build fuzz-short roundtrip-all soak \
        configure-program configure-tests

all: build

# $(call configure,DIR,SOURCE,ACCEPTED,MARK,CMAKE ARGUMENTS)
# Configures DIR unless the last configure there succeeded for one of the
# ACCEPTED purposes. The mark is written only once CMake has succeeded, so
# the next make configures again after a failure. A folder whose first
# configure failed (a cache but no Makefile) is cleared first: its cache may
# hold what made it fail, a compiler or library not found. So is one
# configured from another source folder (a fuzz build from before the fuzz
# targets joined the main project), which CMake would refuse.
define configure
@dir='$(1)'; mark=$$(cat "$$dir/.configured" 2>/dev/null); \
	home=$$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$$dir/CMakeCache.txt" 2>/dev/null); \
	if [ -n "$$home" ] && [ "$$home" != '$(abspath $(2))' ]; then \
	  echo "$$dir was configured from $$home: configuring it afresh"; \
	  rm -rf "$$dir/CMakeCache.txt" "$$dir/CMakeFiles" "$$dir/Makefile"; mark=; \
	fi; \
	if [ -f "$$dir/Makefile" ] && [ -n "$$mark" ] && case ' $(3) ' in *" $$mark "*) true;; *) false;; esac; then exit 0; fi; \
	rm -f "$$dir/.configured"; \
	if [ -f "$$dir/CMakeCache.txt" ] && [ ! -f "$$dir/Makefile" ]; then \
	  echo "$$dir was left by a failed configure: configuring it afresh"; \
	  rm -rf "$$dir/CMakeCache.txt" "$$dir/CMakeFiles"; \
	fi; \
	echo '$(CMAKE) -S $(2) -B $(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(5) $(CMAKE_ARGS)'; \
	$(CMAKE) -S $(2) -B "$$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(5) $(CMAKE_ARGS) && echo $(4) >"$$dir/.configured"
endef

# The program alone; a folder already configured with the tests keeps them.
CONFIGURE_PROGRAM = $(call configure,$(BUILD),.,program tests,program,-DBUILD_TESTING=OFF)
CONFIGURE_TESTS = $(call configure,$(BUILD),.,tests,tests,-DBUILD_TESTING=ON)

configure-program:
	$(CONFIGURE_PROGRAM)

configure-tests:
	$(CONFIGURE_TESTS)

build:
	$(SETUP) test
	$(CONFIGURE_TESTS)
	$(CMAKE) --build $(BUILD) -j $(JOBS)

# Starts the program in the directory make was started from.
run:
	$(SETUP) program
	$(CONFIGURE_PROGRAM)
	$(CMAKE) --build $(BUILD) --target parlenza -j $(JOBS)
	$(abspath $(BUILD))/parlenza $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# Figures, not tests: idle CPU and wake-ups, bytes sent to the terminal,
# start-up with a full records file, bytes of one PgDn, purge times against
# cp and sync of the same file, the save with the redo file against one sync, export and import of a full club against the
# same, the score history's costs (BENCH_BASELINE: a parlenza built without
# the history, to time against), playing handicaps against handicaps, the
# published web site against export.
BENCH_BASELINE ?=
bench: build
	bash bench/idle_bench.sh $(BUILD)
	python3 bench/output_bench.py $(BUILD)
	python3 bench/startup_bench.py $(BUILD)
	python3 bench/pgdn_bytes.py $(BUILD)/parlenza
	$(CMAKE) --build $(BUILD) --target bench_purge -j $(JOBS)
	$(BUILD)/bench_purge
	$(CMAKE) --build $(BUILD) --target bench_save -j $(JOBS)
	$(BUILD)/bench_save
	python3 bench/cli_bench.py $(BUILD)
	$(CMAKE) --build $(BUILD) --target bench_history_load -j $(JOBS)
	$(BUILD)/bench_history_load
	python3 bench/history_bench.py $(BUILD) "$(BENCH_BASELINE)"
	python3 bench/playing_bench.py $(BUILD)
	python3 bench/publish_bench.py $(BUILD)

# The program, its man page and bash completion under PREFIX; like
# `make run`, no GoogleTest.
install:
	$(SETUP) program
	$(CONFIGURE_PROGRAM)
	$(CMAKE) --build $(BUILD) --target parlenza parlenza_files -j $(JOBS)
	$(CMAKE) --install $(BUILD) --prefix $(PREFIX)

# The Debian package, parlenza_VERSION_ARCH.deb (and its debug symbols,
# parlenza-dbgsym_VERSION_ARCH.ddeb) in this folder, for
# `sudo apt install ./parlenza_VERSION_ARCH.deb` here or on another machine.
# CPack needs dpkg-shlibdeps (dpkg-dev) and file, which the test packages
# bring.
deb:
	$(SETUP) test
	$(CONFIGURE_PROGRAM)
	$(CMAKE) --build $(BUILD) --target parlenza parlenza_files -j $(JOBS)
	rm -rf $(BUILD)/package
	cd $(BUILD) && cpack -G DEB -B package
	cp $(BUILD)/package/*.deb $(BUILD)/package/*.ddeb .
	@ls -l parlenza_*.deb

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
	$(SETUP) test
	$(call configure,$(SANITIZE_BUILD),.,sanitize,sanitize,-DBUILD_TESTING=ON -DPARLENZA_SANITIZE=ON)
	$(CMAKE) --build $(SANITIZE_BUILD) -j $(JOBS)
	$(CMAKE) --build $(SANITIZE_BUILD) --target bench_soak -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure --no-tests=error -j $(JOBS)
	$(SANITIZER_ENV) $(SANITIZE_BUILD)/bench_soak --keys $(SOAK_KEYS)

# libFuzzer targets (fuzz/), built with clang in a build of their own: the
# main project with -DPARLENZA_FUZZ=ON, so the same sources and flags.
# `make fuzz` runs each for FUZZ_SECONDS, `make fuzz-short` is the quick run
# CI makes; one target alone: `make fuzz-build`, then
#   bash fuzz/run.sh build-fuzz fuzz_csv 60
# which prints its runs, exec/s and coverage; a failing input is kept under
# build-fuzz/artifacts/TARGET/, and `build-fuzz/TARGET FILE` runs it again.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 240
FUZZ_TARGETS = fuzz_csv fuzz_entry fuzz_forms fuzz_scores fuzz_session fuzz_whs

fuzz-build:
	$(SETUP) ci
	$(call configure,$(FUZZ_BUILD),.,fuzz,fuzz,-DCMAKE_CXX_COMPILER=clang++ -DPARLENZA_FUZZ=ON -DBUILD_TESTING=OFF)
	$(CMAKE) --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	for t in $(FUZZ_TARGETS); do bash fuzz/run.sh $(FUZZ_BUILD) $$t $(FUZZ_SECONDS) || exit 1; done

# The real-form round trip for all 2^32 floats (a few minutes on every core).
roundtrip-all: fuzz-build
	$(FUZZ_BUILD)/real_roundtrip_all

# The real form against the slow reference form for all 2^32 floats (a
# few minutes on every core).
.PHONY: realform-all
realform-all: fuzz-build
	$(FUZZ_BUILD)/real_form_all

# The quick and the wide arithmetic of the WHS index held equal on
# WHS_RECORDS generated records (a minute or so on every core).
WHS_RECORDS ?= 8000000
.PHONY: whs-compare
whs-compare: fuzz-build
	$(FUZZ_BUILD)/whs_compare_all $(WHS_RECORDS)

fuzz-short: fuzz-build
	for t in $(FUZZ_TARGETS); do bash fuzz/run.sh $(FUZZ_BUILD) $$t 30 || exit 1; done

# Long runs, not for CI: SIGKILLs at random moments of saves and purges of a
# 5,000-golfer file through the real program, and the headless session at
# length under the sanitizers.
SOAK_KILLS ?= 1000

soak: build sanitize
	python3 bench/soak_kill.py $(BUILD)/parlenza --kills $(SOAK_KILLS) --golfers 5000
	for seed in 2 3 4; do $(SANITIZER_ENV) $(SANITIZE_BUILD)/bench_soak --keys 100000 --seed $$seed || exit 1; done
