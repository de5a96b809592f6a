#!/usr/bin/env bash
# Checks that every translatable text of a program has a translation in each
# of its .ts files: lupdate extracts the texts of SOURCE (folders or files)
# afresh into copies of the .ts files, and every text a copy leaves
# unfinished or empty is named as "file: context: "text"". The .ts files
# themselves are never written.
#   check-translations.sh LUPDATE TS... -- SOURCE...
# Exit status: 0 all translated, 1 a text lacks a translation, 2 lupdate or
# the arguments failed.
set -uo pipefail

if [ $# -lt 4 ]; then
  echo "usage: check-translations.sh LUPDATE TS... -- SOURCE..." >&2
  exit 2
fi
lupdate=$1
shift
catalogues=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  catalogues+=("$1")
  shift
done
if [ $# -lt 2 ] || [ ${#catalogues[@]} -eq 0 ]; then
  echo "check-translations.sh: no .ts file or no source after --" >&2
  exit 2
fi
shift
sources=("$@")

work=$(mktemp -d /tmp/morvik-ts-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
copies=()
for ts in "${catalogues[@]}"; do
  if [ ! -r "$ts" ]; then
    echo "check-translations.sh: cannot read $ts" >&2
    exit 2
  fi
  copy=$work/$(basename "$ts")
  cp "$ts" "$copy" || exit 2
  copies+=("$copy")
done

# -no-obsolete drops texts the sources no longer have: only texts the
# program shows count.
if ! "$lupdate" -silent -no-obsolete -locations none "${sources[@]}" -ts "${copies[@]}" >"$work/lupdate.log" 2>&1; then
  cat "$work/lupdate.log" >&2
  echo "check-translations.sh: lupdate failed" >&2
  exit 2
fi

status=0
for copy in "${copies[@]}"; do
  # A message's <translation> line follows its context's <name> and its
  # <source> (of a text of several lines, its first line is named).
  awk -v file="$(basename "$copy")" '
    /<name>/ { context = $0; sub(/.*<name>/, "", context); sub(/<\/name>.*/, "", context) }
    /<source>/ { text = $0; sub(/.*<source>/, "", text); sub(/<\/source>.*/, "", text) }
    /<translation[ >\/]/ {
      if ($0 ~ /type="unfinished"/ || $0 ~ /<translation><\/translation>/ || $0 ~ /<translation *\/>/) {
        printf "%s: %s: \"%s\" has no translation\n", file, context, text
        missing = 1
      }
    }
    END { exit missing }
  ' "$copy" || status=1
done
exit $status
