# Sourced by the tests of the family checks. Each case works on a small tree
# of its own: docs/developers.md and copies of the files the case changes,
# and, for a check that resolves names by them, the declarations (every
# header and form of the source folders); the check then reads only the
# changed files (its file arguments), so a case costs one file's reading,
# not the whole tree's.
# Needs ROOT (the checkout) and TMP (a scratch folder of the test).

SOURCE_FOLDERS=(platform foundation library mainwindow assembly packageeditor plugins)

# small_tree [--declarations] <file>...: makes $TMP/tree as above and sets
# copy to it.
small_tree() {
  copy="$TMP/tree"
  rm -rf "$copy"
  mkdir -p "$copy/docs"
  cp "$ROOT/docs/developers.md" "$copy/docs/"
  if [ "$1" = --declarations ]; then
    shift
    (cd "$ROOT" && find "${SOURCE_FOLDERS[@]}" \( -name '*.h' -o -name '*.ui' \) -print0 |
      xargs -0 cp --parents -t "$copy")
  fi
  local file
  for file in "$@"; do
    mkdir -p "$copy/$(dirname "$file")"
    cp "$ROOT/$file" "$copy/$file"
  done
}
