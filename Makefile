# Entry points: make test, make run, make bench, make fuzz.  Each installs what is missing first.
BUILD        ?= build
BUILD_FUZZ   ?= build-fuzz
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1

.PHONY: all bootstrap configure test run bench fuzz clean

all: configure
	cmake --build $(BUILD) -j$(JOBS)

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

test: all
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

run: all
	scripts/demo $(BUILD)

bench: all
	scripts/bench $(BUILD)

fuzz: bootstrap
	@cmake -S . -B $(BUILD_FUZZ) -DTRAWL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	cmake --build $(BUILD_FUZZ) -j$(JOBS)
	FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz $(BUILD_FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_FUZZ) build-asan build-release
