# Sourced by the family checks (scripts/check-row-reads, scripts/check-mode-ends,
# scripts/check-typed-messages):
# a family of code (reads of a row, writes of a mode) may appear only in the
# functions docs/developers.md lists for it. Needs ROOT and the working
# directory at it.

DOC=docs/developers.md
FOLDERS=(platform foundation library mainwindow assembly packageeditor)
# The files a check reads (relative to ROOT): those the caller sets in SCOPE,
# else every source file of FOLDERS. With SCOPE, a listed function counts
# as unused only when its file is in the scope.
SCOPE=(${SCOPE[@]+"${SCOPE[@]}"})

# Prints the source files the check reads, one a line.
source_files() {
  if [ "${#SCOPE[@]}" -gt 0 ]; then
    printf '%s\n' "${SCOPE[@]}"
    return
  fi
  local dir file
  for dir in "${FOLDERS[@]}"; do
    for file in "$dir"/*.h "$dir"/*.cpp; do
      [ -f "$file" ] && printf '%s\n' "$file"
    done
  done
  return 0
}

# True when the file is read by this run.
in_scope() {
  [ "${#SCOPE[@]}" -eq 0 ] && return 0
  local f
  for f in "${SCOPE[@]}"; do
    [ "$f" = "$1" ] && return 0
  done
  return 1
}

# The rows of the table under the "### title" heading of the document, as
# "cell1|cell2|..." (backticks and padding dropped; the heading row too).
table_rows() {
  awk -v title="$1" '
    /^#/ { inside = ($0 == "### " title); next }
    inside && /^\|/ && !/^\|[-| :]*$/ {
      n = split($0, cell, "|"); line = ""
      for (i = 2; i < n; ++i) {
        c = cell[i]; gsub(/`/, "", c); gsub(/^ +| +$/, "", c)
        line = line (i > 2 ? "|" : "") c
      }
      print line
    }' "$DOC"
}

# Prints "file|line|function|text" for every line of the files whose code
# (a comment left out) matches the extended regular expression (the first
# argument). The function is the definition the line lies in (definitions
# start in the first column) or the inline one the line itself defines; a
# declaration in the first column (a global's definition) is no hit.
hits_in() {
  local re="$1"
  shift
  FAMILY_RE="$re" awk '
    function name_before_paren(s,   head, n, part) {
      head = substr(s, 1, index(s, "(") - 1)
      sub(/[ \t]+$/, "", head)
      n = split(head, part, /[^A-Za-z_0-9~]+/)
      return part[n]
    }
    BEGIN { re = ENVIRON["FAMILY_RE"] }
    FNR == 1 { function_ = "" }
    /^[A-Za-z_~].*\(/ && !/^(namespace|class|struct|using|template|typedef|extern|static_assert|enum)([^A-Za-z_0-9]|$)/ {
      function_ = name_before_paren($0)
    }
    {
      code = $0
      sub(/\/\/.*/, "", code)
      if (code !~ re || (code ~ /^[A-Za-z_]/ && code !~ /\(/))
        next
      at = function_
      if (code ~ /^[ \t]/ && code ~ /[A-Za-z_0-9]+\([^()]*\)[ a-z]*\{/)
        at = name_before_paren(code)
      print FILENAME "|" FNR "|" at "|" $0
    }' "$@"
}

# Checks the family: every hit of the regular expression lies in a function
# of the table "### <title>" ("file | function | why"), and every function
# listed there has a hit. Prints each fault; returns 1 when there is one.
check_family() {
  local title="$1" re="$2" what="$3" file function text key listed=0 failed=0
  declare -A allowed=() used=()
  while IFS='|' read -r file function _; do
    [ "$file" = file ] && continue # the heading row
    allowed["$file|$function"]=1
    listed=$((listed + 1))
  done < <(table_rows "$title")
  if [ "$listed" -eq 0 ]; then
    echo "no table \"$title\" found in $DOC"
    return 1
  fi
  local files=()
  mapfile -t files < <(source_files)
  while IFS='|' read -r file line function text; do
    key="$file|$function"
    if [ -n "${allowed[$key]:-}" ]; then
      used["$key"]=1
      continue
    fi
    echo "$file:$line: $text   (in $function, not an allowed $what)"
    failed=1
  done < <(hits_in "$re" "${files[@]}")
  for key in "${!allowed[@]}"; do
    in_scope "${key%%|*}" || continue
    if [ -z "${used[$key]:-}" ]; then
      echo "${key%%|*}: ${key#*|} is listed in $DOC as a $what but has none"
      failed=1
    fi
  done
  return "$failed"
}
