# The two set-up commands: `make demo` runs the system on the simulated desktop,
# `make test` builds everything under the sanitizers and runs every test.
JOBS ?= $(shell nproc)
SCENARIO ?= demo/scenarios/desktop.json
DEMO_ARGS ?=

.PHONY: demo test deps lint asan tsan bench clean

deps:
	@bash scripts/install-deps

demo: deps
	cmake --preset release >/dev/null
	cmake --build build/release --target vistrel_demo -j $(JOBS)
	./build/release/demo/vistrel_demo --scenario $(SCENARIO) --out out $(DEMO_ARGS)

lint:
	@bash scripts/lint

asan: deps
	cmake --preset asan
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ctest --output-on-failure -j $(JOBS) --timeout 300

tsan: deps
	cmake --preset tsan
	cmake --build build/tsan --target vistrel_thread_tests vistrel_benches -j $(JOBS)
	cd build/tsan && ctest --output-on-failure -j $(JOBS) --timeout 300 -L threads

test: lint asan tsan

bench: deps
	cmake --preset release >/dev/null
	cmake --build build/release --target vistrel_benches -j $(JOBS)
	@for b in build/release/bench/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf build out
