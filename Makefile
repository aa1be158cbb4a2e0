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
# The NuGet service index the Windows build fetches Microsoft's WebView2 SDK from, where
# dotnet names none: make test TALLIMORE_NUGET_SOURCE=https://api.nuget.org/v3/index.json
TALLIMORE_NUGET_SOURCE ?=
NUGET      := $(if $(TALLIMORE_NUGET_SOURCE),-DTALLIMORE_NUGET_SOURCE=$(TALLIMORE_NUGET_SOURCE))
# The Node.js the tests run with: the pinned one install-deps.sh fetches where the
# system's is too old, else the system's.
NODE        = $(firstword $(wildcard build-node/node_modules/node-linux-*/bin/node) node)

.PHONY: run test build page program install uninstall package windows bench deps format clean

deps:
	@bash scripts/install-deps.sh test $(BUILD)/install-deps.log

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIMORE_WERROR=ON $(NUGET)
	cmake --build $(BUILD) -j $(JOBS)

# ctest, then the reasons of the tests it skipped again, below its summary.
test: build
	@bash scripts/test.sh $(BUILD) $(JOBS)

# The page alone, assembled from page/ into one document, as the build assembles it.
page:
	@mkdir -p build-page
	@cmake -DOUT=build-page/index.html -P cmake/page.cmake
	@echo "build-page/index.html"

# The program alone, with a progress line for each step: apt's and the compiler's output
# go to logs in $(BUILD_RUN)/, shown only when a step fails.
program:
	@echo "[1/2] Checking the Debian packages the program needs"
	@bash scripts/install-deps.sh run $(BUILD_RUN)/install-deps.log
	@echo "[2/2] Building the program in $(BUILD_RUN)/ (output in $(BUILD_RUN)/build.log)"
	@cmake -S . -B $(BUILD_RUN) -DCMAKE_BUILD_TYPE=Release -DTALLIMORE_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) --log-level=WARNING >/dev/null
	@cmake --build $(BUILD_RUN) -j $(JOBS) >$(BUILD_RUN)/build.log 2>&1 || \
	  { tail -n 30 $(BUILD_RUN)/build.log; echo "The build failed: see $(BUILD_RUN)/build.log"; exit 1; }

run: program
	@echo "Starting Tallimore"
	@bash scripts/run.sh $(BUILD_RUN)

# DESTDIR stages the installation elsewhere, as packagers do: make install DESTDIR=/tmp/stage
# The folders it makes are noted beside the manifest, for `make uninstall`.
install: program
	DESTDIR="$(DESTDIR)" bash scripts/install.sh $(BUILD_RUN)

# Removes exactly what the last `make install` wrote (its install_manifest.txt) and the
# folders it made (install_folders.txt).
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD_RUN)/install_manifest.txt \
	  -DFOLDERS=$(BUILD_RUN)/install_folders.txt -P cmake/uninstall.cmake

# A .deb needs a few more packages, checked here: `make run package` builds the program once.
package: program
	@bash scripts/install-deps.sh package
	cd $(BUILD_RUN) && cpack -G DEB

windows: deps
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=MinSizeRel -DTALLIMORE_WERROR=ON $(NUGET)
	cmake --build $(BUILD_WIN) -j $(JOBS)

bench: build windows
	@$(NODE) bench/run.mjs $(BUILD) --windows-build $(BUILD_WIN)

format:
	@bash scripts/install-deps.sh format
	@bash scripts/format.sh

clean:
	rm -rf $(BUILD) $(BUILD_RUN) $(BUILD_WIN) build-page build-node
