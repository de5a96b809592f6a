#!/usr/bin/env bash
# tools/check-translations.sh against a small program: it must name the text
# only the source has and the text with an empty translation, pass over the
# translated text and the one the source no longer has, leave the .ts file
# as it was, and pass once every text is translated.
#   check_translations_test.sh CHECK LUPDATE
set -uo pipefail
check=$1
lupdate=$2
work=$(mktemp -d /tmp/morvik-ts-check-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir -p "$work/src"
cat >"$work/src/box.cpp" <<'SRC'
#include <QObject>
class Box : public QObject
{
    Q_OBJECT
    void texts()
    {
        tr("Translated");
        tr("Left empty");
        tr("Only in the source");
    }
};
SRC
cat >"$work/Box.ts" <<'TS'
<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>Box</name>
    <message>
        <source>Translated</source>
        <translation>Translated text</translation>
    </message>
    <message>
        <source>Left empty</source>
        <translation></translation>
    </message>
    <message>
        <source>No longer shown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
TS
cp "$work/Box.ts" "$work/Box.ts.before"

out=$(bash "$check" "$lupdate" "$work/Box.ts" -- "$work/src" 2>&1)
status=$?
[ $status -eq 1 ] || fail "gaps: exit status $status, expected 1"
grep -qF 'Box.ts: Box: "Only in the source" has no translation' <<<"$out" || fail "the new text is not named"
grep -qF 'Box.ts: Box: "Left empty" has no translation' <<<"$out" || fail "the empty translation is not named"
grep -qF '"Translated"' <<<"$out" && fail "the translated text is named"
grep -qF '"No longer shown"' <<<"$out" && fail "a text the source no longer has is named"
cmp -s "$work/Box.ts" "$work/Box.ts.before" || fail "the .ts file was written"

# Every text translated: the check passes.
sed -i 's|<translation></translation>|<translation>Empty no more</translation>|' "$work/Box.ts"
sed -i 's|^</context>|    <message>\n        <source>Only in the source</source>\n        <translation>Now translated</translation>\n    </message>\n</context>|' "$work/Box.ts"
out=$(bash "$check" "$lupdate" "$work/Box.ts" -- "$work/src" 2>&1)
status=$?
[ $status -eq 0 ] || fail "complete: exit status $status, expected 0: $out"

# A source lupdate cannot read is a failure of the check, not a pass.
bash "$check" "$lupdate" "$work/Box.ts" -- "$work/missing-folder" >/dev/null 2>&1
status=$?
[ $status -ne 0 ] || fail "a missing source folder passed"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all cases passed"
