#!/usr/bin/env bash
# Runs clang-tidy (Debian 12's, version 14) with .clang-tidy on every product source of a
# build's compile database, and on the product headers they include, one process a core.
# Product code is every source outside tests/, fuzz/ and bench/. Prints each finding and
# exits 1 when there is one; exits 0 when there is none.
#   usage: tools/check-tidy.sh [BUILD-DIR]   (by default build/, or build-tidy/ when build/
#                                            has no compile database)
# Nothing needs compiling first: no product source includes a generated header, so when
# no build has a compile database, a configure-only cmake into build-tidy/ makes one.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
if [[ ! -f $build/compile_commands.json ]]; then
  (($# == 0)) || { echo "check-tidy: no $build/compile_commands.json" >&2; exit 2; }
  # Configured again each time, so that it lists the sources as they are now.
  build="build-tidy"
  cmake -S . -B "$build" -DKOVA_TESTS=OFF >/dev/null
fi

# The sources are named in the database as the build's configure saw this tree.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
[[ $source_dir -ef . ]] || { echo "check-tidy: $build is not a build of this tree" >&2; exit 2; }

root_pattern=$(printf '%s' "$source_dir" | sed 's/[][\.|$(){}?+*^]/\\&/g')
mapfile -t sources < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  grep -E "^$root_pattern/" | grep -vE "^$root_pattern/(tests|fuzz|bench)/" | sort -u)
((${#sources[@]} > 0)) || { echo "check-tidy: no product source in $build" >&2; exit 2; }
# A source the database lacks would go unchecked: the build is older than the tree.
mapfile -t unlisted < <(comm -23 <(git ls-files '*.cpp' ':!:tests/' ':!:fuzz/' ':!:bench/' | sort) \
  <(printf '%s\n' "${sources[@]#"$source_dir/"}" | sort))
if ((${#unlisted[@]} > 0)); then
  echo "check-tidy: not in $build/compile_commands.json (configure it again): ${unlisted[*]}" >&2
  exit 2
fi

# Headers are checked where they live in a product folder: the folders the sources are in.
folders=$(printf '%s\n' "${sources[@]#"$source_dir/"}" | cut -d/ -f1 | sort -u | paste -sd'|')
header_filter="^$root_pattern/($folders)/"

# A file's findings are printed together, once it is done.
printf '%s\0' "${sources[@]}" |
  xargs -0 -r -n 1 -P "$(nproc)" sh -c \
    'out=$(clang-tidy --quiet -p "$1" --header-filter="$2" "$3" 2>&1) || { printf "%s\n" "$out"; exit 1; }' \
    check-tidy "$build" "$header_filter" ||
  { echo "tidy: findings above (.clang-tidy says what each check is for)" >&2; exit 1; }
echo "tidy: ${#sources[@]} sources checked (folders: ${folders//|/, })"
