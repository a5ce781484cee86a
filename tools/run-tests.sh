#!/usr/bin/env bash
# Builds KOVA with its tests and runs them all; exits non-zero when any fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -DKOVA_TESTS=ON
cmake --build build -j
ctest --test-dir build --output-on-failure -j"$(nproc)"
