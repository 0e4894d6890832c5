#!/usr/bin/env bash
# Fails when a text of the program has no German translation, or when the German file still holds
# a text that the program no longer has, and names each. It reads the sources into a copy of the
# .ts files, so the checkout stays as it is. Run by CTest (translations) from launch/. The .ts
# files themselves: lupdate with the same sources (-pluralonly for the English one; the build's
# update_translations target would fill the English file with every text).
# Usage: check-translations.sh LUPDATE GERMAN_TS ENGLISH_TS SOURCE...
set -euo pipefail
lupdate=$1 german=$2 english=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A file with texts to translate that the list leaves out would go untranslated unnoticed.
unlisted=0
while IFS= read -r file; do
    listed=0
    for source in "$@"; do
        [ "$(realpath "$source")" = "$(realpath "$file")" ] && listed=1 && break
    done
    if [ $listed = 0 ]; then
        echo "$file has texts to translate but is not among the translated sources"
        unlisted=1
    fi
done < <(grep -rlE '\btr\(|translate\(|QT_TR_NOOP|QT_TRANSLATE_NOOP|<string>' \
    --include='*.cpp' --include='*.h' --include='*.ui' ../app ../cli ../launch ../platform ../structure)
cp "$german" "$work/de.ts"
cp "$english" "$work/en.ts"
"$lupdate" -silent -locations none "$@" -ts "$work/de.ts"
# English is the source language: its file holds only the forms of texts that depend on a number.
"$lupdate" -silent -locations none -pluralonly "$@" -ts "$work/en.ts"
python3 - "$work/de.ts" "$work/en.ts" <<'PY'
import sys
import xml.etree.ElementTree as ET

faults = []
for path, language in zip(sys.argv[1:], ("German", "English")):
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            state = translation.get("type") if translation is not None else "unfinished"
            if state in ("unfinished", "vanished", "obsolete"):
                what = "no translation" if state == "unfinished" else "no longer in the program"
                faults.append(f"{language} {name}: {message.findtext('source')!r}: {what}")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
PY
exit $unlisted
