# The two commands of the README:
#   make run    installs what is needed, builds, and opens Tavrel on an example site
#   make test   installs what is needed, builds, and runs every test, then the
#               core's tests again under AddressSanitizer with
#               UndefinedBehaviorSanitizer, and under ThreadSanitizer, then
#               the fuzz targets under libFuzzer for a short time
#   make package  builds the Debian package
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo

.PHONY: deps build run run-cli test sanitize sanitize-address sanitize-thread fuzz package package-check bench clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD_DIR)

run: build
	scripts/run-example $(BUILD_DIR)

# The same example site, locked with tavrel-cli (no display needed).
run-cli: build
	scripts/run-example $(BUILD_DIR) --cli

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j2
	$(MAKE) sanitize
	$(MAKE) fuzz

# The fuzz targets built with clang and libFuzzer, each fuzzing for 15 seconds
# (the normal build replays their seed corpus only).
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_CORE_ONLY=ON \
	      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz --target metadata_fuzz references_fuzz
	cd build-fuzz && ctest --output-on-failure -j2 -R '_fuzz$$'

# The core, tavrel-cli and their tests (not the window: Qt WebEngine's own
# code reports leaks that are not ours) built and run under the sanitizers.
sanitize: sanitize-address sanitize-thread

sanitize-address: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_CORE_ONLY=ON \
	      -DTAVREL_SANITIZE=address,undefined
	cmake --build build-asan
	cd build-asan && ctest --output-on-failure -j2

sanitize-thread: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_CORE_ONLY=ON \
	      -DTAVREL_SANITIZE=thread
	cmake --build build-tsan
	cd build-tsan && ctest --output-on-failure -j2

# The Debian package, tavrel_VERSION_ARCH.deb in the build folder, and its check
# (dpkg-deb, lintian, the programs run from a scratch root; also a CTest entry).
package: build
	cmake --build $(BUILD_DIR) --target package

package-check: build
	scripts/check-package $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz

# Benchmark: a release build, then bench/run prints times, ratios and peak memory.
bench: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-release -j2
	bench/run build-release
