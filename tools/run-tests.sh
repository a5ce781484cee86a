#!/usr/bin/env bash
# Builds KOVA with its tests and runs them all; exits non-zero when any fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
# CI holds the build to no warnings at all.
werror=OFF
[[ ${CI:-} == true ]] && werror=ON
cmake -S . -B build -DKOVA_TESTS=ON -DKOVA_WERROR="$werror"
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
# CTest runs each test in a process of its own; run the in-process suites once more as one
# process each, in random order, so that state one test leaves behind cannot hide.
for suite in build/tests/kova_unit_tests build/tests/kova_terminal_tests; do
  "$suite" --gtest_shuffle --gtest_brief=1
done
