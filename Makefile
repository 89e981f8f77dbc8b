# The two commands of the README:
#   make run    installs what building and running need, builds, and opens
#               Tavrel on an example site
#   make test   installs that and the test tools, builds, and runs every test, then the
#               core's tests again under AddressSanitizer with
#               UndefinedBehaviorSanitizer, and under ThreadSanitizer, then
#               the fuzz targets under libFuzzer for a short time
#   make package  builds the Debian package
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo

# The tests are configured when GoogleTest is there: make test installs it,
# make build and make run do not need it.
TESTING = $(if $(wildcard /usr/include/gtest/gtest.h),ON,OFF)

.PHONY: deps test-deps build run run-cli test sanitize sanitize-address sanitize-thread fuzz package package-check bench clean

deps:
	scripts/install-deps

test-deps:
	scripts/install-deps --tests

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBUILD_TESTING=$(TESTING)
	cmake --build $(BUILD_DIR)

run: build
	scripts/run-example $(BUILD_DIR)

# The same example site, locked with tavrel-cli (no display needed).
run-cli: build
	scripts/run-example $(BUILD_DIR) --cli

# The build runs in a make of its own, which sees the test tools just installed.
test: test-deps
	$(MAKE) build
	cd $(BUILD_DIR) && ctest --output-on-failure -j2
	$(MAKE) sanitize
	$(MAKE) fuzz

# The fuzz targets built with clang and libFuzzer, each fuzzing for 15 seconds
# (the normal build replays their seed corpus only).
fuzz: test-deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_CORE_ONLY=ON \
	      -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz --target metadata_fuzz references_fuzz scan_fuzz
	cd build-fuzz && ctest --output-on-failure -j2 -R '_fuzz$$'

# The core, tavrel-cli and their tests (not the window: Qt WebEngine's own
# code reports leaks that are not ours) built and run under the sanitizers.
sanitize: sanitize-address sanitize-thread

sanitize-address: test-deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_CORE_ONLY=ON \
	      -DTAVREL_SANITIZE=address,undefined
	cmake --build build-asan
	cd build-asan && ctest --output-on-failure -j2

sanitize-thread: test-deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_CORE_ONLY=ON \
	      -DTAVREL_SANITIZE=thread
	cmake --build build-tsan
	cd build-tsan && ctest --output-on-failure -j2

# The Debian package, tavrel_VERSION_ARCH.deb in the build folder, and its check
# (dpkg-deb, lintian, the programs run from a scratch root; also a CTest entry).
package: build
	cmake --build $(BUILD_DIR) --target package

package-check: test-deps
	$(MAKE) build
	scripts/check-package $(BUILD_DIR)

# A build folder that a program of an earlier version used as its program
# folder may hold the backups of locked pictures (and the records of
# unfinished work): they are moved into the user's data folder, where the
# program looks for them, before the build folder goes; when that folder
# holds backups of its own, the build folder is kept.
clean:
	@data="$${XDG_DATA_HOME:-$$HOME/.local/share}/Tavrel"; \
	for dir in $(BUILD_DIR) build-asan build-tsan build-fuzz; do \
	  [ -n "$$(find "$$dir/backup" "$$dir/journal" -type f ! -name '*.lock' -print -quit 2>/dev/null)" ] || continue; \
	  if [ -e "$$data/backup" ] || [ -e "$$data/journal" ] || [ -e "$$data/options.dat" ]; then \
	    echo "make clean: $$dir/backup holds the backups of locked pictures, and $$data holds backups of its own;" >&2; \
	    echo "$$dir is kept. Unlock its pictures with tavrel-cli --program-folder $$dir, then run make clean again." >&2; \
	    exit 1; \
	  fi; \
	  mkdir -p "$$data" || exit 1; \
	  for name in backup journal options.dat; do \
	    if [ -e "$$dir/$$name" ]; then mv "$$dir/$$name" "$$data/$$name" || exit 1; fi; \
	  done; \
	  echo "make clean: the backups and options of $$dir were moved to $$data, where Tavrel finds them." >&2; \
	done
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz

# Benchmark: a release build, then bench/run prints times, ratios and peak memory.
bench: test-deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-release -j2 --target all window_listing window_latency
	bench/run build-release
