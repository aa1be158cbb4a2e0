# The two commands a newcomer needs: `make run` starts Tallimore, `make test` runs every test.
# Both install what they need first (Debian packages, and for the tests npm packages from the
# lockfile). `make run`, `make install` and `make package` build only the program, in a folder
# of their own, without the tests.

BUILD      ?= build
BUILD_RUN  ?= build-run
BUILD_WIN  ?= build-windows
JOBS       ?= $(shell nproc)
MAKEFLAGS  += --no-print-directory
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: run test build page program install uninstall package windows bench deps format clean

deps:
	@bash scripts/install-deps.sh test

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIMORE_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -j $(JOBS)

# The page alone, assembled from page/ into one document, as the build assembles it.
page:
	@mkdir -p build-page
	@cmake -DOUT=build-page/index.html -P cmake/page.cmake
	@echo "build-page/index.html"

# The program alone, with a progress line for each step.
program:
	@echo "[1/2] Checking the Debian packages the program needs"
	@bash scripts/install-deps.sh run
	@echo "[2/2] Building the program in $(BUILD_RUN)/"
	@cmake -S . -B $(BUILD_RUN) -DCMAKE_BUILD_TYPE=Release -DTALLIMORE_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) --log-level=WARNING >/dev/null
	@cmake --build $(BUILD_RUN) -j $(JOBS)

run: program
	@echo "Starting Tallimore"
	@bash scripts/run.sh $(BUILD_RUN)

# DESTDIR stages the installation elsewhere, as packagers do: make install DESTDIR=/tmp/stage
install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_RUN)

# Removes exactly what the last `make install` wrote (its install_manifest.txt).
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD_RUN)/install_manifest.txt -P cmake/uninstall.cmake

# A .deb needs a few more packages, checked here: `make run package` builds the program once.
package: program
	@bash scripts/install-deps.sh package
	cd $(BUILD_RUN) && cpack -G DEB

windows: deps
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=MinSizeRel -DTALLIMORE_WERROR=ON
	cmake --build $(BUILD_WIN) -j $(JOBS)

bench: build windows
	@node bench/run.mjs $(BUILD) --windows-build $(BUILD_WIN)

format:
	@bash scripts/install-deps.sh format
	@bash scripts/format.sh

clean:
	rm -rf $(BUILD) $(BUILD_RUN) $(BUILD_WIN) build-page
