# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test bench clean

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

clean:
	rm -rf $(BUILD)
