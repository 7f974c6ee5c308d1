# Sourced by the tests of the family checks. Each case works on a small tree
# of its own: docs/developers.md and copies of the files the case changes,
# and, for a check that resolves names by them, the declarations (every
# header and form of the source folders); the check then reads only the
# changed files (its file arguments), so a case costs one file's reading,
# not the whole tree's.
# Needs ROOT (the checkout) and TMP (a scratch folder of the test).

SMALL_TREE_LIB="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SOURCE_FOLDERS=(platform foundation library mainwindow assembly packageeditor plugins)

# small_tree [--declarations] <file>...: makes a tree as above under $TMP
# and sets copy to it. The declarations are copied from the checkout once
# per test and linked into each case's tree; a file the case changes is a
# copy of its own (a case edits only the files it names, and
# docs/developers.md). Each case gets a new tree, so none is emptied first.
small_tree() {
  SMALL_TREES=$((${SMALL_TREES:-0} + 1))
  copy="$TMP/tree.$SMALL_TREES"
  if [ "$1" = --declarations ]; then
    shift
    if [ ! -d "$TMP/declarations" ]; then
      mkdir -p "$TMP/declarations"
      (cd "$ROOT" && find "${SOURCE_FOLDERS[@]}" \( -name '*.h' -o -name '*.ui' \) -print0 |
        xargs -0 cp --parents -t "$TMP/declarations")
    fi
    cp -al "$TMP/declarations" "$copy"
  else
    mkdir "$copy"
  fi
  cd "$ROOT" || return 1
  cp --remove-destination --parents -t "$copy" docs/developers.md "$@"
  cd "$OLDPWD" || return 1
}

# line_count <file>: sets counted_lines to the number of lines of the file.
line_count() {
  local all
  mapfile -t all <"$1"
  counted_lines=${#all[@]}
}

# said_lines <regex>: sets count to the number of lines the last check run
# printed that match the extended regular expression, and first to the
# first of them.
said_lines() {
  local line
  count=0 first=
  while IFS= read -r line; do
    if [[ "$line" =~ $1 ]]; then
      [ "$count" -eq 0 ] && first="$line"
      count=$((count + 1))
    fi
  done <<<"$out"
}

# run_check <root> [file...]: runs $CHECK on them and sets out (what it
# printed, stdout and stderr, its last line ends without a newline as
# "$(...)" gives it) and returns its status. A check written in Python runs
# in one interpreter kept for the whole test (lib/check-runner.py).
run_check() {
  local shebang=
  [ -n "${CHECK_RUNNER_PID:-}" ] || IFS= read -r shebang <"$CHECK"
  if [[ "$shebang" == *python* ]]; then
    coproc CHECK_RUNNER { exec python3 "$SMALL_TREE_LIB/check-runner.py" "$TMP/check.out" "$CHECK"; }
  fi
  local status
  if [ -n "${CHECK_RUNNER_PID:-}" ]; then
    local IFS=$'\x1f'
    printf '%s\n' "$*" >&"${CHECK_RUNNER[1]}"
    read -r status <&"${CHECK_RUNNER[0]}" || status=1
    IFS= read -r -d '' out <"$TMP/check.out"
  else
    out="$("$CHECK" "$@" 2>&1)"
    status=$?
  fi
  while [[ "$out" == *$'\n' ]]; do out="${out%$'\n'}"; done
  return "${status:-1}"
}

# said <text>: true when the last check run printed the text.
said() {
  [[ "$out" == *"$1"* ]]
}
