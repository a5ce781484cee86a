#!/usr/bin/env bash
# Builds KOVA and runs it on the sample issue in examples/sample/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build
cmake --build build -j
cd examples/sample
exec ../../build/kova
