#!/usr/bin/env bash
# The game's message catalogues. The original texts in game/texts.cpp (each T("...")) are the
# message ids; tesvari.pot is drawn from them and every LANGUAGE.po translates them.
#   po/update.sh          redraws tesvari.pot and brings every catalogue up to date with it
#   po/update.sh --check  fails where tesvari.pot is not what the sources give, or a catalogue
#                         lacks a translation, has a fuzzy one, or breaks a format, or the
#                         Japanese catalogue changes a text
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every text is handed to printf as a format, so every message is marked c-format and msgfmt
# checks each translation's conversions, not only those of messages with a '%' in them.
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=T --flag=T:1:c-format \
  --add-location=file \
  --package-name=tesvari --package-version=1.7 \
  --msgid-bugs-address=maintainers@users.noreply.c-seed-af70ba64.example \
  -o "$work/tesvari.pot" game/texts.cpp
sed -i -e '1s/.*/# Messages of Tesvari ~KESTIL~./' \
  -e '2s/.*/# Copyright 2026 The Tesvari developers/' "$work/tesvari.pot"

if [ "${1:-}" != "--check" ]; then
  cp "$work/tesvari.pot" po/tesvari.pot
  for po in po/*.po; do
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --add-location=file "$po" \
      po/tesvari.pot
  done
  exit 0
fi

status=0
without_date() { grep -v '^"POT-Creation-Date: ' "$1"; }
if ! diff <(without_date po/tesvari.pot) <(without_date "$work/tesvari.pot"); then
  echo "po/tesvari.pot is not what game/texts.cpp gives: run po/update.sh"
  status=1
fi
for po in po/*.po; do
  # Every message translated, none fuzzy, none left over, every format as its message id's.
  msgcmp "$po" po/tesvari.pot || status=1
  stats=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1) || { echo "$stats"; status=1; }
  if [[ "$stats" == *fuzzy* || "$stats" == *untranslated* ]]; then
    echo "$po: $stats"
    status=1
  fi
  if grep -q '^#~' "$po"; then
    echo "$po: obsolete messages left in it"
    status=1
  fi
done
# The game hands its texts to the kit in code page 932; English stays within ASCII, which that
# code page holds and every font draws.
if msgcat --no-wrap po/en.po | grep '^msgstr' | LC_ALL=C grep -q '[^ -~]'; then
  echo "po/en.po: a translation outside printable ASCII"
  status=1
fi
# Japanese is the language of the original texts: its catalogue keeps each of them byte for
# byte, so that every message is its own id (the lines the game added are written in Japanese
# in game/texts.cpp to begin with).
if msgcat --no-wrap po/ja.po | awk '/^msgid "/ { id = substr($0, 7) } /^msgstr "/ {
      if (id != "\"\"" && substr($0, 8) != id) { print; bad = 1 } } END { exit bad }'; then :; else
  echo "po/ja.po: a message that is not its own id"
  status=1
fi
exit $status
