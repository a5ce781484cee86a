#!/usr/bin/env bash
# Makes the seed archives of fuzz_archive_source with bsdtar: a small issue (an index, a
# title image, an article, a file in a folder, a link out) in each format bsdtar writes,
# the same issue in a folder of a ZIP, a ZIP of a file past the target's cap, and the
# tests' LHA issue.
#   usage: tools/make_archive_seeds.sh [OUT-DIR]   (default: fuzz/corpus/fuzz_archive_source)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath -m "${1:-fuzz/corpus/fuzz_archive_source}")
command -v bsdtar >/dev/null || { echo "make_archive_seeds: needs bsdtar (libarchive-tools)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/issue/sub" "$out"
cd "$tmp/issue"
printf '1,1\r\nTITLE.BIN\r\nSeed\r\nWelcome\r\nART.TXT;An article\r\nsub/DEEP.TXT;Deeper\r\n' >KOVA.DAT
printf 'tt' >TITLE.BIN
printf 'An article\r\n' >ART.TXT
printf 'deep\r\n' >sub/DEEP.TXT
ln -s /etc/passwd LINK
files=(KOVA.DAT TITLE.BIN ART.TXT sub/DEEP.TXT LINK)
# Fixed times and no owners: the seeds differ only where the formats themselves vary.
touch -h -d '2000-01-01 00:00:00Z' "${files[@]}" sub
common=(--uid 0 --gid 0 --uname '' --gname '')

bsdtar -cf "$out/zip" --format zip "${common[@]}" "${files[@]}"
bsdtar -cf "$out/ustar" --format ustar "${common[@]}" "${files[@]}"
bsdtar -czf "$out/pax_gzip" --format pax "${common[@]}" "${files[@]}"
bsdtar -cjf "$out/ustar_bzip2" --format ustar "${common[@]}" "${files[@]}"
bsdtar -cJf "$out/ustar_xz" --format ustar "${common[@]}" "${files[@]}"
bsdtar -cf "$out/cpio" --format newc "${common[@]}" "${files[@]}"
bsdtar -cf "$out/sevenzip" --format 7zip "${common[@]}" KOVA.DAT TITLE.BIN ART.TXT sub/DEEP.TXT
cd "$tmp"
mv issue "Issue 3"
bsdtar -cf "$out/zip_folder" --format zip "${common[@]}" "Issue 3/KOVA.DAT" "Issue 3/ART.TXT"
head -c 2000000 /dev/zero >"$tmp/ZEROS"
touch -d '2000-01-01 00:00:00Z' "$tmp/ZEROS"
bsdtar -cf "$out/zip_past_cap" --format zip "${common[@]}" -C "$tmp" ZEROS
cp "$root/tests/unit/fixtures/issue.lzh" "$out/lha"
ls -l "$out"
