#!/usr/bin/env bash
# Installs a build of KOVA into a scratch prefix and runs the installed program: --version,
# --help, and --check on the installed sample issue. Exits non-zero when anything is
# missing or fails. With --installed, checks what is already installed under PREFIX (the
# package's /usr, in its autopkgtest) the same way, leaving out only the check that the
# prefix holds nothing else.
#   usage: tools/check-install.sh [BUILD-DIR]   (default: build)
#          tools/check-install.sh --installed PREFIX
set -euo pipefail
cd "$(dirname "$0")/.."

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [[ ${1:-} == --installed ]]; then
  prefix=${2:?usage: tools/check-install.sh --installed PREFIX}
  built_for=$prefix
  scratch=0
else
  build=${1:-build}
  prefix=$tmp/usr
  cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"
  built_for=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
  scratch=1
fi
exec </dev/null

failed=0
fail() {
  echo "check-install: $*" >&2
  failed=1
}

doc=$prefix/share/doc/kova
expected=(bin/kova share/doc/kova/README.md.gz share/doc/kova/copyright
          share/doc/kova/changelog.gz share/doc/kova/examples/sample/KOVA.DAT
          share/bash-completion/completions/kova)
# The manual pages come with the documentation's own install rules.
[[ -f doc/CMakeLists.txt ]] && expected+=(share/man/man1/kova.1.gz share/man/man5/kova-issue.5.gz)
for file in "${expected[@]}"; do
  [[ -f $prefix/$file ]] || fail "not installed: $file"
done
[[ -x $prefix/bin/kova ]] || fail "bin/kova is not executable"
# Only the program goes into bin; test and benchmark programs install nothing.
if ((scratch)); then
  extra=$(find "$prefix" -type f ! -path "$prefix/bin/kova" ! -path "$doc/*" ! -path "$prefix/share/man/*" \
    ! -path "$prefix/share/bash-completion/completions/kova")
  [[ -z $extra ]] || fail "installed besides the program, its documentation and completion: $extra"
fi
# Every file of the sample issue, nothing more and nothing less.
if ! diff -r examples/sample "$doc/examples/sample" >"$tmp/sample.diff"; then
  fail "the installed sample differs from examples/sample:"
  cat "$tmp/sample.diff" >&2
fi
# kova(1) names the sample's place for the prefix the build was configured with (roff
# escapes a path's hyphens).
page_sample="${built_for//-/\\-}/share/doc/kova/examples/sample"
if [[ -f $prefix/share/man/man1/kova.1.gz ]] &&
  ! gzip -dc "$prefix/share/man/man1/kova.1.gz" | grep -qxF ".B kova $page_sample"; then
  fail "kova(1) does not name the sample as $page_sample"
fi

kova=$prefix/bin/kova
version=$("$kova" --version) || fail "kova --version exited with $?"
[[ ${version%%$'\n'*} =~ ^kova\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "kova --version says: $version"
# The copyright it names is the copyright file's.
holder=$(sed -n 's/^Copyright (C) //p' <<<"$version")
grep -qxF "Copyright: ${holder:-nobody}" "$doc/copyright" ||
  fail "kova --version's copyright, ${holder:-none}, is not the copyright file's"
help=$("$kova" --help) || fail "kova --help exited with $?"
[[ $help == "Usage: kova [OPTION]... [PATH]"* ]] || fail "kova --help says: ${help%%$'\n'*}"
# The sample's fifth title is longer than its menu item on purpose, so that the menu's cut
# can be seen; that is the one finding it has, a warning, so the check passes.
known="$doc/examples/sample/KOVA.DAT:9:67: warning: title of 59 characters: the menu shows its first 56"
status=0
findings=$("$kova" --check "$doc/examples/sample" 2>&1) || status=$?
if [[ $status != 0 || $findings != "$known" ]]; then
  fail "kova --check on the installed sample exited with $status and reported:"
  echo "$findings" >&2
fi

((failed == 0)) && echo "check-install: ${version%%$'\n'*} installed and runs"
exit "$failed"
