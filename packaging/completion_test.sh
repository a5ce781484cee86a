#!/usr/bin/env bash
# Sources the bash completion in a bash of its own and checks what it offers for a table
# of command lines, each split into words as bash splits them by default (where '=' is a
# word of its own), in a directory of a few files; then that every long option of the
# command line's table is offered.
#   usage: packaging/completion_test.sh [COMPLETION-FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
completion=$(realpath "${1:-packaging/kova.bash-completion}")
options_source=$PWD/shell/command_line.cpp

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
mkdir mag
touch issue.zip NOTES.TXT -- -dash.TXT

# shellcheck source=packaging/kova.bash-completion
source "$completion"
[[ $(complete -p kova) == "complete -F _kova kova" ]] || {
  echo "completion: kova is not completed by _kova: $(complete -p kova 2>&1)"
  exit 1
}

# The candidates for LINE, the cursor at its end, sorted and joined by spaces.
candidates() {
  local line=$1 word words
  read -ra words <<<"$line"
  COMP_WORDS=()
  for word in "${words[@]}"; do
    while [[ $word == *=* ]]; do
      [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $line == *" " || $line == *= ]] && COMP_WORDS+=("")
  [[ $line == *= ]] && unset 'COMP_WORDS[-1]'
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _kova
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

all='--ansi --check --force --forget --format= --help --html --ice --image= --no-state --printer= --search= --strict --text --version'
failed=0
passed=0
# line|what it must offer
while IFS='|' read -r line want; do
  got=$(candidates "$line")
  if [[ $got == "$want" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "completion of '$line': got '$got', want '$want'"
  fi
done <<EOF
kova --|$all
kova --pr|--printer=
kova --st|--strict
kova --html --fo|--force --forget --format=
kova --ch|--check
kova -|$all
kova |-dash.TXT NOTES.TXT issue.zip mag
kova --check m|mag
kova i|issue.zip
kova --text N|NOTES.TXT
kova --image=N|NOTES.TXT
kova --image N|NOTES.TXT
kova --printer=|-dash.TXT NOTES.TXT issue.zip mag
kova -p i|issue.zip
kova --search |
kova --search=|
kova --search=N|
kova --check --format=|json text
kova --check --format=j|json
kova --check --format j|json
kova -- -|-dash.TXT
kova --no-state -- --|
EOF

# Each long option of the command line, as its table names it, is offered.
offered=$(candidates "kova --" | tr ' ' '\n')
while read -r name; do
  if ! grep -qxE -- "--$name=?" <<<"$offered"; then
    failed=$((failed + 1))
    echo "completion: --$name, an option of shell/command_line.cpp, is not offered"
  fi
done < <(sed -nE 's/^ *\{"([a-z-]+)", *(no|required)_argument.*/\1/p' "$options_source")

echo "completion: $passed passed, $failed failed"
((failed == 0))
