#!/usr/bin/env bash
# Builds KOVA with its benchmarks and prints their reports: the in-process viewer bench, the
# walk of a library of a thousand issues, and the terminal bench of the real kova against
# less.
#   usage: tools/run-bench.sh [--check]   (--check: exit 1 when a terminal target is missed)
# The build tree is build-bench/, or $KOVA_BENCH_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

check=()
for arg in "$@"; do
  case "$arg" in
    --check) check=(--check) ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
  esac
done
build=${KOVA_BENCH_BUILD_DIR:-build-bench}

bash tools/install-deps.sh --bench

# The tests are not needed here; the product's own build type keeps the figures honest.
cmake -S . -B "$build" -DKOVA_BENCH=ON -DKOVA_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target kova kova_viewer_bench kova_library_bench

echo "== Viewer benchmark (headless, in-process) =="
"$build/bench/kova_viewer_bench"
echo
echo "== Library benchmark (the walk of a thousand issues) =="
"$build/bench/kova_library_bench"
echo
echo "== Terminal benchmark (kova and less in a pseudo-terminal) =="
python3 bench/terminal_bench.py "$build/kova" "${check[@]}"
