# The two set-up commands: `make demo` runs the system on the simulated desktop,
# `make test` builds everything under the sanitizers and runs every test.
JOBS ?= $(shell nproc)
SCENARIO ?= demo/scenarios/desktop.json
DEMO_ARGS ?=

.PHONY: demo test deps lint asan tsan bench fuzz clean configure-asan configure-tsan build-asan \
        build-tsan test-asan test-tsan

deps:
	@bash scripts/install-deps

demo: deps
	cmake --preset release >/dev/null
	cmake --build build/release --target vistrel_demo -j $(JOBS)
	./build/release/demo/vistrel_demo --scenario $(SCENARIO) --out out $(DEMO_ARGS)

lint:
	@bash scripts/lint

# `make test` builds and tests the two sanitizer trees side by side from one pool of $(JOBS)
# jobs: each tree's build joins this make's job server (so the machine is never asked for more
# than $(JOBS) compiles), and a tree's tests start as soon as that tree is built. Each step's
# output is printed whole when the step ends. `make asan` or `make tsan` does one tree.
test: lint
	+@$(MAKE) --no-print-directory -j $(JOBS) -O test-asan test-tsan

asan: test-asan
tsan: test-tsan

# Under a job server (make -j) the build joins it; alone it runs $(JOBS) jobs of its own.
PARALLEL = $(if $(filter --jobserver-auth=%,$(MAKEFLAGS)),,-j $(JOBS))

configure-asan configure-tsan: configure-%: deps
	cmake --preset $* >/dev/null

build-asan: configure-asan
	+cmake --build build/asan $(PARALLEL)
build-tsan: configure-tsan
	+cmake --build build/tsan --target vistrel_thread_tests vistrel_benches $(PARALLEL)

test-asan: build-asan
	cd build/asan && ctest --output-on-failure -j $(JOBS) --timeout 300
test-tsan: build-tsan
	cd build/tsan && ctest --output-on-failure -j $(JOBS) --timeout 300 -L threads

bench: deps
	cmake --preset release >/dev/null
	cmake --build build/release --target vistrel_benches -j $(JOBS)
	@for b in build/release/bench/*_bench; do echo "== $$b"; $$b; done

# The fuzz targets of tests/fuzz, built with clang's libFuzzer in build/fuzz and run FUZZ_S seconds
# each (FUZZ_TARGET=<name> runs one, FUZZ_JOBS=<n> runs n processes per target). Only this needs
# clang; `make test` replays the targets' saved inputs without it.
FUZZ_S ?= 60
FUZZ_JOBS ?= 1
fuzz: deps
	@bash scripts/install-deps clang-16 libclang-rt-16-dev
	cmake --preset fuzz >/dev/null
	cmake --build build/fuzz --target $(if $(FUZZ_TARGET),fuzz_$(FUZZ_TARGET),vistrel_fuzz_targets) -j $(JOBS)
	FUZZ_S=$(FUZZ_S) FUZZ_TARGET=$(FUZZ_TARGET) FUZZ_JOBS=$(FUZZ_JOBS) bash tests/fuzz/run

clean:
	rm -rf build out
