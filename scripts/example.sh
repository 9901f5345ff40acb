#!/usr/bin/env bash
# Builds the program and runs its main job on the bundled example binary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh cmake ninja-build g++ libmimalloc-dev
# A build made before keeps its options (a test build stays one); a new one
# leaves the tests out, which need more than this script installs.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja >/dev/null
else
  cmake -S . -B build -G Ninja -DQUORVANE_TESTS=OFF >/dev/null
fi
cmake --build build
# The host finds the components through the registry: this build's module
# is registered, in place of any other build's registered before.
build/bin/quorvane register
# The markup document of the example binary, the file a translator works on.
build/bin/quorvane extract docs/example/example.exe -o build/example.exe.vqd
echo "Wrote build/example.exe.vqd; its first lines:"
head -n 30 build/example.exe.vqd
