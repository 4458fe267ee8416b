# Set-up, build, test and demo in one place. Run as root on a fresh Debian 12 machine:
#   make demo   installs the packages, builds, generates the synthetic data set and plays
#   make test   installs the packages, builds and runs the whole test suite
BUILD ?= build
DATA ?= $(BUILD)/data
JOBS ?= $(shell nproc)
PACKAGES = build-essential cmake ninja-build pkg-config libsdl2-dev libfluidsynth-dev \
  timgm6mb-soundfont libssl-dev libpng-dev zlib1g-dev libgtest-dev libgmock-dev \
  libbenchmark-dev xvfb xauth unifont

.PHONY: deps build test demo bench clean

deps:
	@if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	  missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	  if [ -n "$$missing" ]; then apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; fi; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	$(BUILD)/bench/zn_bench

demo: build
	./tools/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
