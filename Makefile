# The two commands of the README, plus the benchmarks, the sanitizer runs and
# the fuzzer. Every target installs what is missing first.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test bench test-sanitize fuzz format check-format check-boundaries clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Registers the unicode build of the thread control through its launcher,
# run from the build's output folder as a user would, then takes the
# demonstration program's guided tour; then each component of TOUR_STEPS
# (library:program) is registered and its program takes the component's
# step. Pictures of every step go to $(BUILD)/tour.
TOUR_STEPS = glowPlate.ocx:glowplate_tour CutoutBoxLib.ocx:cutoutbox_tour \
  ScreenMode.ocx:screenmode_tour FolderPick.ocx:folderpick_tour PerchIcon.ocx:perchicon_tour \
  fillGauge.ocx:fillgauge_tour
run: build
	cd $(BUILD)/bin && ./skeinsign u
	$(BUILD)/bin/weftdemo --tour $(BUILD)/tour
	@set -e; for step in $(TOUR_STEPS); do \
	  $(BUILD)/bin/regsvr32 /s $(BUILD)/lib/$${step%%:*}; \
	  $(BUILD)/bin/$${step##*:} $(BUILD)/tour; \
	done
	$(BUILD)/bin/regsvr32 /s $(BUILD)/lib/adodb.dll
	$(BUILD)/bin/branchdesk --tour $(BUILD)/tour
	$(BUILD)/bin/regsvr32 /s $(BUILD)/lib/deskform.dll
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 python/examples/form_tour.py $(BUILD)/tour
	$(BUILD)/bin/regsvr32 /s $(BUILD)/lib/fitkit.dll
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 python/examples/fitkit_tour.py $(BUILD)/tour
	$(BUILD)/bin/regsvr32 /s $(BUILD)/lib/CueScope.dll
	$(BUILD)/bin/cuescope_install
	$(BUILD)/bin/eventlist cuescope/samples/ledger/Ledger.vbp $(BUILD)/tour
	$(BUILD)/bin/regsvr32 /s $(BUILD)/lib/PostDesk.ocx
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 python/examples/mail_tour.py $(BUILD)/tour

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Each benchmark runs BENCH_REPETITIONS times; the ratios printed are of the
# medians, since the machines are shared and noisy.
BENCH_REPETITIONS ?= 10
bench: build
	@set -e; for b in $(BUILD)/bench/*; do if [ -f "$$b" ] && [ -x "$$b" ]; then \
	  "$$b" --benchmark_repetitions=$(BENCH_REPETITIONS) --benchmark_report_aggregates_only=true; fi; done
	/usr/bin/python3 bench/python_calls.py $(BUILD) $(BENCH_REPETITIONS)

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer,
# then the tests labelled "threads" built with ThreadSanitizer (only what
# they need: the target thread_tests).
test-sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address
	cmake --build $(BUILD)-asan -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS) -LE nosanitize
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=thread
	cmake --build $(BUILD)-tsan -j $(JOBS) --target thread_tests
	ctest --test-dir $(BUILD)-tsan --output-on-failure -j $(JOBS) -L threads -LE nosanitize

# The fuzz targets (cmake/suite.cmake: suite_fuzz_target), built with clang
# into $(BUILD)-fuzz and each run for FUZZ_SECONDS on inputs up to
# FUZZ_MAX_LEN bytes, one after another (the list is
# $(BUILD)-fuzz/fuzz_targets.txt). New inputs go to $(BUILD)-fuzz/corpus/<target>;
# the checked-in corpus of each target (replayed by `make test`) is read,
# never written; a failing input is saved as $(BUILD)-fuzz/<target>-crash-<hash>
# and the run stops there.
FUZZ_SECONDS ?= 60
FUZZ_MAX_LEN ?= 1048576

fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	@set -e; while read -r target corpus; do \
	  echo "== $$target"; \
	  mkdir -p $(BUILD)-fuzz/corpus/$$target; \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  $(BUILD)-fuzz/bin/$$target -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN) \
	    -timeout=10 -rss_limit_mb=2048 -artifact_prefix=$(BUILD)-fuzz/$$target- \
	    $(BUILD)-fuzz/corpus/$$target $$corpus < /dev/null; \
	done < $(BUILD)-fuzz/fuzz_targets.txt

# Formatting with the committed .clang-format: `format` rewrites the tree's
# C++ files, `check-format` (run by CI) fails on any file it would change.
format: deps
	git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs clang-format -i

check-format: deps
	@scripts/check-format.sh

# The include boundaries (scripts/check-boundaries.sh), run by CI.
check-boundaries:
	@scripts/check-boundaries.sh

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz
