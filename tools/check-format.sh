#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says; with --fix,
# formats them in place. Needs clang-format (Debian 12's, version 14).
#   usage: tools/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(--dry-run --Werror)
for arg in "$@"; do
  case "$arg" in
    --fix) mode=(-i) ;;
    *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
  esac
done

# The layer checker's fixture tree is data, not code of ours.
mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!:tests/layers/')
clang-format "${mode[@]}" "${files[@]}"
echo "format: ${#files[@]} files checked"
