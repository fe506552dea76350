# tessly: the two commands a new user needs are `make demo` and `make test`.
MAKEFLAGS += --no-print-directory
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE := build/release
DEBUG := build/debug
DEB := build/deb
FUZZ := build/fuzz
DEMO_DIR := $(RELEASE)/demo-logs
CMAKE_WERROR := $(if $(CI),ON,OFF)

.PHONY: all build setup test demo install uninstall deb bench fuzz fuzz-build clean format

all: build

setup:
	@scripts/setup

build:
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DTESSLY_TESTS=OFF -DTESSLY_BENCH=OFF -DTESSLY_WERROR=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer, then every test. With clang
# installed the fuzz targets are built too, and every test run includes a short run of each.
test: setup
	@cmake -S . -B $(DEBUG) -DCMAKE_BUILD_TYPE=Debug -DTESSLY_SANITIZE=ON -DTESSLY_BENCH=OFF -DTESSLY_WERROR=$(CMAKE_WERROR) >/dev/null
	@cmake --build $(DEBUG) -j $(JOBS)
	@if command -v clang++ >/dev/null; then $(MAKE) fuzz-build; fi
	@cd $(DEBUG) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300 > ctest.log 2>&1; status=$$?; \
	  cat ctest.log; \
	  passed=$$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' ctest.log); \
	  failed=$$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(Failed|Exception|Timeout|Not Run)' ctest.log); \
	  echo "$$passed passed, $$failed failed"; exit $$status

demo: setup build
	@scripts/demo $(RELEASE)

# The binary, the man page, the bash, zsh and fish completions and an example configuration
# under PREFIX (in front of which DESTDIR stages). What was installed is recorded, DESTDIR
# included, for `make uninstall`.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(RELEASE)
	@sed 's|^|$(DESTDIR)|' $(RELEASE)/install_manifest.txt >$(RELEASE)/installed_files.txt
	@echo "installed under $(DESTDIR)$(PREFIX); 'make uninstall' removes it"

uninstall:
	@cmake -DMANIFEST=$(RELEASE)/installed_files.txt -P cmake/uninstall.cmake

# A Debian package of a release build with Debian's hardening flags, checked by lintian:
# build/deb/tessly_<version>_<arch>.deb.
deb: setup
	@flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $$1; }; \
	  cmake -S . -B $(DEB) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DTESSLY_TESTS=OFF -DTESSLY_BENCH=OFF -DTESSLY_WERROR=OFF \
	  -DCMAKE_CXX_FLAGS="$$(flags CPPFLAGS) $$(flags CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(flags LDFLAGS)" >/dev/null
	@cmake --build $(DEB) -j $(JOBS)
	@rm -f $(DEB)/*.deb
	@cd $(DEB) && cpack -G DEB
	@lintian --fail-on error $(DEB)/*.deb
	@echo "built $$(ls $(DEB)/*.deb)"

bench: setup
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DTESSLY_TESTS=OFF -DTESSLY_BENCH=ON >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)
	@bench/compare.sh $(RELEASE)
	@bench/monitor.sh $(RELEASE)

# libFuzzer targets need clang: `make fuzz` builds them all and runs each for FUZZ_SECONDS
# (default 60). Only the fuzz targets (and the parts of the program they link) are built.
FUZZ_TARGETS := $(basename $(notdir $(wildcard fuzz/*_fuzz.cpp)))
fuzz: setup fuzz-build
	@scripts/fuzz $(FUZZ) $${FUZZ_SECONDS:-60}

fuzz-build:
	@CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSLY_FUZZ=ON -DTESSLY_TESTS=OFF -DTESSLY_BENCH=OFF \
	  -DTESSLY_WERROR=$(CMAKE_WERROR) -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target $(FUZZ_TARGETS)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf build
