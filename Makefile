# The two commands of the README:
#   make run    installs what building and running need, builds, and opens
#               Tavrel on an example site
#   make test   installs that and the test tools, builds, and runs every test, then the
#               core's tests again under AddressSanitizer with
#               UndefinedBehaviorSanitizer, and under ThreadSanitizer
#   make package  builds the Debian package
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo

# The tests are configured when GoogleTest is there: make test installs it,
# make build and make run do not need it.
TESTING = $(if $(wildcard /usr/include/gtest/gtest.h),ON,OFF)

.PHONY: deps test-deps build run run-cli test sanitize sanitize-address sanitize-thread package package-check bench clean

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

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan

# Benchmark: a release build, then bench/run prints times, ratios and peak memory.
bench: test-deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-release -j2 --target all window_listing
	bench/run build-release
