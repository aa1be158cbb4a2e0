# The two commands a newcomer needs: `make run` starts Tallimore, `make test` runs every test.
# Both install what they need first (Debian packages, npm packages from the lockfile).

BUILD      ?= build
BUILD_WIN  ?= build-windows
JOBS       ?= $(shell nproc)

.PHONY: run test build windows bench deps format clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIMORE_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -j $(JOBS)

windows: deps
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=MinSizeRel -DTALLIMORE_WERROR=ON
	cmake --build $(BUILD_WIN) -j $(JOBS)

bench: build windows
	@node bench/run.mjs $(BUILD) --windows-build $(BUILD_WIN)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(BUILD_WIN)
