#!/usr/bin/env bash
# Builds the Debian source and binary packages with dpkg-buildpackage (-S, then -b, which
# runs the tests unless DEB_BUILD_OPTIONS says nocheck) from a clean copy of the tree in
# build-deb/, and holds the .dsc, the .changes and the .deb to no lintian error or
# warning. --autopkgtest then runs the package's autopkgtest on this machine (`-- null`:
# it installs the package here).
#   usage: tools/build-deb.sh [--autopkgtest]
set -euo pipefail
cd "$(dirname "$0")/.."
autopkgtest=0
case ${1:-} in
  '') ;;
  --autopkgtest) autopkgtest=1 ;;
  *) echo "usage: $0 [--autopkgtest]" >&2; exit 2 ;;
esac

# The package's Build-Depends, its tests' included, and the tools below.
bash tools/install-deps.sh --deb

version=$(dpkg-parsechangelog -S Version)
out=build-deb
src=$out/kova-$version
rm -rf "$out"
mkdir -p "$src"
# The tree as git sees it: what it tracks and what it would take, never a build tree. Out
# of git, the unpacked source is taken whole but for build trees.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    tar --null --files-from=- -cf - | tar -xf - -C "$src"
else
  tar --anchored --exclude='./build*' --exclude='./obj-*' -cf - . | tar -xf - -C "$src"
fi

export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$(nproc)}
(cd "$src" && dpkg-buildpackage -us -uc -S && dpkg-buildpackage -us -uc -b)

arch=$(dpkg --print-architecture)
dsc=$out/kova_$version.dsc
deb=$out/kova_${version}_$arch.deb
echo "=== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "=== lintian"
lintian -EvIL +pedantic --fail-on error,warning "$dsc" "$out/kova_${version}_source.changes" \
  "$out/kova_${version}_$arch.changes" "$deb"

if ((autopkgtest)); then
  echo "=== autopkgtest"
  autopkgtest "$dsc" "$deb" -- null
fi
