#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compilers and build tools; GoogleTest; the MinGW resource compiler and
# linkers for the fixtures (32-bit and 64-bit); llvm-readobj, the reference
# the resource listing is compared with; wine64, whose ~700 PE binaries are
# the real-world corpus; mimalloc, the program's allocator; python3, which
# runs the tests' own resource decoder (tests/support/resdecode.py);
# translate-toolkit, gettext, the XLIFF schemas (php-symfony-translation) and
# xmllint, the translators' tools the exchange files are tested with;
# Chromium and the system Python's WebSocket client drive the previewer's
# pages in the browser test; help2man makes the manual page from --help.
bash scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libgmock-dev \
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 gcc-mingw-w64-i686-win32 gcc-mingw-w64-x86-64-win32 \
  llvm wine64 libmimalloc-dev python3 \
  translate-toolkit gettext php-symfony-translation libxml2-utils \
  chromium python3-websocket help2man
jobs=$(nproc)
cmake -S . -B build -G Ninja -DQUORVANE_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
if [ "${QUORVANE_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-sanitize -G Ninja -DQUORVANE_TESTS=ON -DQUORVANE_SANITIZE=ON >/dev/null
  cmake --build build-sanitize -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
fi
