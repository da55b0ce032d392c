# Every target installs the packages that it lacks, configures and builds.
#
#   make demo     run the example host
#   make test     run the tests on SQLite and on a throwaway PostgreSQL cluster
#                 AREA=<folder of tests/> picks one area, PRESET=asan|tsan a sanitizer
#   make bench    measure each workload against its floor; WORKLOAD=<regex> picks some,
#                 DB=postgresql measures on a throwaway PostgreSQL cluster in place of SQLite
#   make fuzz     try the readers of outside text on generated inputs; RUNS=<n> and SEED=<n> vary them
#   make format   rewrite the sources in the project's layout
#
# .ci/run calls the check-* targets as well.

PRESET ?= dev
JOBS ?= $(shell nproc)
RUNS ?= 30000
SEED ?= 1
DB ?= sqlite

BUILD = build/$(PRESET)
AREAS := $(filter-out support,$(notdir $(patsubst %/,%,$(wildcard tests/*/))))
SOURCES = $(shell find bench examples fuzz include platform src tests -name '*.h' -o -name '*.cpp')

ifneq ($(AREA),$(filter $(AREAS),$(firstword $(AREA))))
$(error unknown area '$(AREA)'; the areas are: $(AREAS))
endif

define build
@scripts/install-packages build
@test -f $(BUILD)/build.ninja || cmake --preset $(PRESET) --log-level=WARNING
@cmake --build $(BUILD) --parallel $(JOBS) --target $(1)
endef

.PHONY: demo test bench fuzz format check-format check-tidy check-bench check-install clean
.NOTPARALLEL:

demo:
	$(call build,zovoru_demo)
	@cd $(BUILD) && examples/zovoru_demo

test:
	@scripts/install-packages test
	$(call build,$(if $(AREA),$(AREA)_test,all))
	@scripts/with-postgres ctest --test-dir $(BUILD) --parallel $(JOBS) --output-on-failure \
	  --no-tests=error $(if $(AREA),--label-regex '^$(AREA)$$')

ifneq ($(DB),$(filter sqlite postgresql,$(firstword $(DB))))
$(error unknown DB '$(DB)'; it is sqlite or postgresql)
endif

bench: PRESET = release
bench:
	$(call build,zovoru_bench)
	@mkdir -p build/bench
	@cd build/bench && $(if $(filter postgresql,$(DB)),$(CURDIR)/scripts/with-postgres) \
	  ../$(PRESET)/bench/zovoru_bench --database=$(DB) \
	  $(if $(WORKLOAD),'--benchmark_filter=$(WORKLOAD)')

# An input that fails is left in build/fuzz, and the program repeats it when given its name.
# Compared values include addresses, so taking hints from them would make each run different.
fuzz: PRESET = fuzz
fuzz:
	@scripts/install-packages fuzz
	$(call build,zovoru_fuzz)
	@cd $(BUILD) && fuzz/zovoru_fuzz -runs=$(RUNS) -seed=$(SEED) -max_len=256 -len_control=0 \
	  -use_cmp=0 -dict=$(CURDIR)/fuzz/readers.dict -verbosity=0 -print_funcs=0 -print_final_stats=1

format:
	@scripts/install-packages format
	@clang-format-14 -i $(SOURCES)

check-format:
	@scripts/install-packages format
	@clang-format-14 --dry-run --Werror $(SOURCES)

check-tidy:
	@scripts/install-packages tidy
	$(call build,zovoru_platform)
	@find examples platform src -name '*.cpp' | xargs -P $(JOBS) -n 4 \
	  clang-tidy-19 -p $(BUILD) --quiet --extra-arg=-w --extra-arg=-fno-caret-diagnostics

# Builds the benchmarks as make bench does, without timing them: timing belongs on a quiet machine.
check-bench: PRESET = release
check-bench:
	$(call build,zovoru_bench)

check-install:
	@scripts/install-packages test
	$(call build,zovoru_fm)
	@scripts/with-postgres scripts/check-install $(BUILD)

clean:
	rm -rf build
