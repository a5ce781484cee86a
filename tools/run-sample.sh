#!/usr/bin/env bash
# Builds only the program, in a build directory of its own, and runs it on the sample issue
# in examples/sample/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh --run
cmake -S . -B build-sample -DKOVA_TESTS=OFF
cmake --build build-sample -j"$(nproc)" --target kova
exec build-sample/kova examples/sample
