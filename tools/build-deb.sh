#!/usr/bin/env bash
# Builds the Debian package (Release, stripped, the distribution's hardening flags) in a
# build directory of its own, build-deb, and holds it to no lintian error. Needs dpkg-dev
# (dpkg-shlibdeps, dpkg-buildflags), file and lintian besides the build's own packages.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for tool in dpkg-buildflags dpkg-shlibdeps file lintian; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]} > 0)); then
  echo "build-deb: missing ${missing[*]}: apt-get install dpkg-dev file lintian" >&2
  exit 1
fi
bash tools/install-deps.sh --run

# What a Debian build of the package would get; CMake takes no CPPFLAGS of its own.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DKOVA_TESTS=OFF -DKOVA_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build build-deb -j"$(nproc)"
rm -f build-deb/kova_*.deb
(cd build-deb && cpack -G DEB)

debs=(build-deb/kova_*.deb)
deb=${debs[0]}
echo "=== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
lintian --fail-on error --display-info "$deb"
