# Varnhold's commands. `make run` and `make test` are all a newcomer needs: they install the
# Debian packages they lack first, each command its own set and no more.
BUILD      ?= build
ASAN_BUILD ?= build-sanitize
BENCH_BUILD ?= build-bench
WINDOWS_BUILD ?= build-windows
WINDOWS_TEST_BUILD ?= build-windows-tests
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

# Building and running (make run, build, install, demo): compilers, Qt and the libraries, what
# draws the install's icons, and a font for the window.
BUILD_PACKAGES := build-essential cmake pkg-config qt6-base-dev libgl-dev libcli11-dev libicu-dev \
                  zlib1g-dev libdivsufsort-dev libminizip-dev libsquish-dev libspng-dev python3 librsvg2-bin fonts-dejavu-core
# The Windows build: MinGW-w64, zlib and GoogleTest's sources for it.
MINGW_PACKAGES := g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
# Testing (make test): GoogleTest, clang's fuzzer and sanitizers, what the Debian package is
# checked with, and the Windows build's tests under Wine.
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev libgmock-dev clang libclang-rt-14-dev \
                 lintian appstream desktop-file-utils bash-completion $(MINGW_PACKAGES) wine wine64
# Packaging (make package): the Debian package's dependencies come from dpkg-shlibdeps.
PACKAGE_PACKAGES := $(BUILD_PACKAGES) dpkg-dev
# The Windows programs and their zip (make windows): Qt for Windows is built with Ninja from
# Debian's source package.
WINDOWS_PACKAGES := $(BUILD_PACKAGES) $(MINGW_PACKAGES) ninja-build dpkg-dev zip
# Measuring (make bench).
BENCH_PACKAGES := $(BUILD_PACKAGES) libbenchmark-dev hyperfine bzip2

SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
# ccache, where a contributor has it, makes rebuilds across build folders cheap; nothing needs it.
LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Debug information as line tables: enough for backtraces, debuggers' stepping and sanitizer
# reports, and it builds a third faster than full -g.
DEBUG_INFO := -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_DEBUG="-g1"
CONFIGURE = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) $(DEBUG_INFO) $(LAUNCHER) $(3) >/dev/null

.PHONY: deps deps-test deps-package deps-windows deps-bench configure build run test test-fast \
        test-asan test-windows-cli test-windows windows qt-mingw demo install package bench fuzz \
        format clean

# Installs the packages of the list given that are missing.
INSTALL_MISSING = @missing=""; for p in $(1); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    $(SUDO) apt-get update -q && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	fi

deps:
	$(call INSTALL_MISSING,$(BUILD_PACKAGES))
deps-test:
	$(call INSTALL_MISSING,$(TEST_PACKAGES))
deps-package:
	$(call INSTALL_MISSING,$(PACKAGE_PACKAGES))
deps-windows:
	$(call INSTALL_MISSING,$(WINDOWS_PACKAGES))
deps-bench:
	$(call INSTALL_MISSING,$(BENCH_PACKAGES))

# The programs alone; `make test` builds the same folder with the tests.
configure: deps
	$(call CONFIGURE,$(BUILD),RelWithDebInfo,-DVARNHOLD_TESTS=OFF)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/varnhold

# The whole suite, then the Windows build's tests below the window under Wine, then the whole
# suite again under AddressSanitizer and UBSan, whose build also fuzzes each target a while.
test: deps-test
	$(call CONFIGURE,$(BUILD),RelWithDebInfo,-DVARNHOLD_TESTS=ON)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-windows-cli
	$(MAKE) --no-print-directory test-asan

# One clang build serves both: the suite under AddressSanitizer and UBSan, and libFuzzer's
# coverage for the fuzz targets, each then run for TEST_FUZZ_SECONDS (0: none).
TEST_FUZZ_SECONDS ?= 10
test-asan: deps-test
	$(call CONFIGURE,$(ASAN_BUILD),Debug,-DCMAKE_CXX_COMPILER=clang++ -DVARNHOLD_SANITIZE=ON -DVARNHOLD_FUZZ=ON)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS)
	if [ "$(TEST_FUZZ_SECONDS)" != 0 ]; then \
	    JOBS=$(JOBS) tools/run-fuzz.sh $(ASAN_BUILD) $(TEST_FUZZ_SECONDS) $(FUZZ_TARGETS); fi

# Windows, cross-compiled with MinGW-w64. The platform layer, catalog and varnhold-cli.exe need
# no Qt: their tests run under Wine in a throwaway prefix.
WINDOWS_CONFIGURE = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
                    $(LAUNCHER) $(2) >/dev/null
test-windows-cli: deps-test
	$(call WINDOWS_CONFIGURE,$(WINDOWS_TEST_BUILD),-DCMAKE_TOOLCHAIN_FILE=tools/mingw-w64-x86_64.cmake -DVARNHOLD_WINDOW=OFF)
	cmake --build $(WINDOWS_TEST_BUILD) -j $(JOBS)
	tools/run-wine-tests.sh $(WINDOWS_TEST_BUILD) -j $(JOBS)

# Qt for Windows is built once from Debian's source package into ~/.cache/varnhold (35-55
# minutes on two cores) and reused; its qt-cmake configures the window's build.
QT_MINGW ?= $(HOME)/.cache/varnhold/qt6-mingw
qt-mingw: deps-windows
	tools/build-windows-qt.sh $(QT_MINGW) >/dev/null

# build-windows/bin/varnhold.exe and varnhold-cli.exe, each one file needing only Windows' own
# DLLs, and build-windows/varnhold-windows-x64.zip with both and a short readme.
windows: qt-mingw
	$(call WINDOWS_CONFIGURE,$(WINDOWS_BUILD),-DCMAKE_TOOLCHAIN_FILE=$(QT_MINGW)/lib/cmake/Qt6/qt.toolchain.cmake -DQT_CHAINLOAD_TOOLCHAIN_FILE=$(CURDIR)/tools/mingw-w64-x86_64.cmake -DVARNHOLD_TESTS=OFF)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target varnhold varnhold-cli
	tools/package-windows.sh $(WINDOWS_BUILD) $(QT_MINGW)

# The whole suite built for Windows, the window's Qt Tests included (offscreen), under Wine.
test-windows: qt-mingw deps-test
	$(call WINDOWS_CONFIGURE,$(WINDOWS_BUILD)-all-tests,-DCMAKE_TOOLCHAIN_FILE=$(QT_MINGW)/lib/cmake/Qt6/qt.toolchain.cmake -DQT_CHAINLOAD_TOOLCHAIN_FILE=$(CURDIR)/tools/mingw-w64-x86_64.cmake)
	cmake --build $(WINDOWS_BUILD)-all-tests -j $(JOBS)
	tools/run-wine-tests.sh $(WINDOWS_BUILD)-all-tests -j $(JOBS)

# A demo game folder and Wine prefix under build/demo, and Varnhold started on it.
demo: build
	tools/make-demo.sh $(BUILD)/demo
	WINEPREFIX=$(CURDIR)/$(BUILD)/demo/prefix $(BUILD)/bin/varnhold

# libFuzzer (clang) with AddressSanitizer and UBSan on the index, registry and package readers.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := profile_file wine_registry package_header package_contents uz2_reader uz_reader
fuzz: deps-test
	$(call CONFIGURE,$(FUZZ_BUILD),RelWithDebInfo,-DCMAKE_CXX_COMPILER=clang++ -DVARNHOLD_FUZZ=ON)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	JOBS=$(JOBS) tools/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Release benchmarks: the catalog read beside its floor, the window's list, then copying beside
# cp, then the redirect formats' codecs and whole commands beside gzip and bzip2. Both catalog
# benchmark programs share one set of generated caches, removed at the end.
bench: deps-bench
	$(call CONFIGURE,$(BENCH_BUILD),Release,-DVARNHOLD_BENCH=ON -DVARNHOLD_TESTS=OFF)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	caches=$$(mktemp -d "$${TMPDIR:-/tmp}/varnhold-bench-XXXXXX") && trap 'rm -rf "$$caches"' EXIT && \
	    VARNHOLD_BENCH_CACHES=$$caches $(BENCH_BUILD)/bin/varnhold_catalog_bench && \
	    VARNHOLD_BENCH_CACHES=$$caches QT_QPA_PLATFORM=offscreen $(BENCH_BUILD)/bin/varnhold_window_bench && \
	    VARNHOLD_BENCH_CACHES=$$caches $(BENCH_BUILD)/bin/varnhold_contents_bench
	bench/compare-cp.sh $(BENCH_BUILD)/bin/varnhold-cli
	bench/compare-install.sh $(BENCH_BUILD)/bin/varnhold-cli
	$(BENCH_BUILD)/bin/varnhold_codec_bench
	bench/compare-redirect.sh $(BENCH_BUILD)/bin/varnhold-cli $(BENCH_BUILD)/bin/varnhold_package_cache

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, $(BUILD)/varnhold_VERSION_amd64.deb, from the same install rules.
package: deps-package build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) $(WINDOWS_BUILD)-all-tests \
	    $(WINDOWS_TEST_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
