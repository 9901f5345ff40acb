#!/usr/bin/env bash
# Builds the program and runs its main job on the bundled example binary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh cmake ninja-build g++
cmake -S . -B build -G Ninja -DQUORVANE_TESTS=OFF >/dev/null
cmake --build build
build/bin/quorvane resources docs/example/example.exe
