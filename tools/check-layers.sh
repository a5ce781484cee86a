#!/usr/bin/env bash
# Checks the #include lines of the source tree against the order of its layers:
#
#   platform                     nothing of ours
#   platform/terminal decoders   platform          (the parsers of what the terminal sends,
#                                                   the colour mapping)
#   platform/terminal            platform, its decoders; the only code that may include curses
#   colourcodes, session         platform          (session: the state a run shares)
#   index                        session
#   viewer                       index, colourcodes
#   library                      viewer            (a collection of issues, its search and
#                                                   reading state)
#   authoring                    library, the terminal's decoders (exports, issue check)
#   shell/command_line           platform          (the command line's parser)
#   shell/program                everything but the terminal and authoring
#   shell/main.cpp               everything
#
# and every layer may include what the layers below it may. Only platform/archive_source.cpp
# includes the archive library, and the tests, which write the archives they read. Tests,
# fuzz targets and benchmarks are held to the layers they drive. A quoted include must name
# its header from the root of the tree. Prints each include that breaks a rule and exits 1;
# exits 0 when there is none.
#   usage: tools/check-layers.sh [ROOT]   (ROOT: the tree to check, by default this one)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# The layer a source file or header belongs to; "none" for what is not checked.
layer_of() {
  case "$1" in
    platform/terminal/terminal_replies.* | platform/terminal/key_decoder.* | \
      platform/terminal/colour_map.*) echo decode ;;
    platform/terminal/*) echo terminal ;;
    platform/*) echo platform ;;
    colourcodes/*) echo colourcodes ;;
    session/*) echo session ;;
    shell/main.cpp) echo main ;;
    shell/program.*) echo program ;;
    shell/*) echo shell ;;
    index/*) echo index ;;
    viewer/*) echo viewer ;;
    library/*) echo library ;;
    authoring/*) echo authoring ;;
    tests/unit/*) echo unit_tests ;;
    tests/terminal/*) echo terminal_tests ;;
    tests/e2e/*) echo e2e_tests ;;
    fuzz/*) echo fuzz ;;
    bench/*) echo bench ;;
    *) echo none ;;
  esac
}

# The layers each layer may include, itself among them.
declare -A may=(
  [platform]="platform"
  [decode]="decode platform"
  [terminal]="terminal decode platform"
  [colourcodes]="colourcodes platform"
  [session]="session platform"
  [index]="index session platform"
  [viewer]="viewer index colourcodes session platform"
  [library]="library viewer index colourcodes session platform"
  [authoring]="authoring library viewer index colourcodes session decode platform"
  [shell]="shell platform"
  [program]="program shell library viewer index colourcodes session platform"
  [main]="main program shell authoring terminal decode library viewer index colourcodes session platform"
  [unit_tests]="unit_tests program shell authoring library viewer index colourcodes session decode platform"
  [terminal_tests]="terminal_tests terminal decode platform"
  [e2e_tests]="e2e_tests"
  [fuzz]="fuzz program shell authoring terminal decode library viewer index colourcodes session platform"
  [bench]="bench unit_tests library viewer index colourcodes session platform"
)

# System headers of the archive library, and the one file that may include them.
archives='^archive(_entry)?\.h$'
archive_reader=platform/archive_source.cpp

# System headers of the terminal library.
curses='^(n?curses(w)?/)?(n?curses|term|termcap|curses|ncurses_dll|unctrl|panel|menu|form)\.h$'

# An include line: its opening mark and the header's name.
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'

broken=0
report() {
  echo "$1:$2: $3" >&2
  broken=$((broken + 1))
}

while IFS= read -r file; do
  from=$(layer_of "$file")
  [[ $from == none ]] && continue
  n=0
  while IFS= read -r line; do
    n=$((n + 1))
    [[ $line =~ $include ]] || continue
    kind=${BASH_REMATCH[1]}
    header=${BASH_REMATCH[2]}
    if [[ $kind == '<' ]]; then
      if [[ $header =~ $curses && $from != terminal ]]; then
        report "$file" "$n" "includes <$header>: only the terminal presenter may use the terminal library"
      fi
      if [[ $header =~ $archives && $file != "$archive_reader" && $file != tests/* ]]; then
        report "$file" "$n" "includes <$header>: only the archive issue source may use the archive library"
      fi
      continue
    fi
    if [[ ! -f $header ]]; then
      report "$file" "$n" "includes \"$header\", which is not a path from the root of the tree"
      continue
    fi
    to=$(layer_of "$header")
    if [[ " ${may[$from]} " != *" $to "* ]]; then
      report "$file" "$n" "includes \"$header\": $from may not depend on $to"
    fi
  done <"$file"
done < <(find platform colourcodes session shell index viewer library authoring tests fuzz bench \
           -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | LC_ALL=C sort)

if ((broken > 0)); then
  echo "layer order: $broken include(s) against it" >&2
  exit 1
fi
echo "layer order: kept"
