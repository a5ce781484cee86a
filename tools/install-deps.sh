#!/usr/bin/env bash
# Installs what building and testing KOVA needs on Debian 12; --run only what building the
# program needs (no test libraries), --fuzz adds clang and its fuzzing runtime, --bench
# Google Benchmark and less, --format clang-format, --tidy clang-tidy, --deb what building,
# linting and testing the Debian package needs (debian/control's Build-Depends are the
# packages of the build and the tests), --browser Chromium and Python for the test that renders
# the HTML export's pages (it is skipped without them). The tests lint the manual pages with
# mandoc and run the program under GNU screen; tools/make_archive_seeds.sh makes the archive
# fuzz target's seeds with bsdtar. Does nothing when everything is already there.
set -euo pipefail

packages=(cmake g++ make pkg-config libncurses-dev libarchive-dev)
tests=(libvterm-dev libgtest-dev mandoc screen libarchive-tools)
for arg in "$@"; do
  case "$arg" in
    --run) tests=() ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --bench) packages+=(libbenchmark-dev less) ;;
    --format) packages+=(clang-format) ;;
    --tidy) packages+=(clang-tidy) ;;
    --deb) packages+=(dpkg-dev file lintian debhelper autopkgtest) ;;
    --browser) packages+=(chromium fonts-dejavu-core python3) ;;
    *) echo "usage: $0 [--run] [--fuzz] [--bench] [--format] [--tidy] [--deb] [--browser]" >&2
       exit 2 ;;
  esac
done
packages+=("${tests[@]}")

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == installed ]] || missing+=("$pkg")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if ((EUID != 0)); then
  command -v sudo >/dev/null || { echo "not root and no sudo: install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
