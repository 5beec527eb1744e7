#!/usr/bin/env bash
# An install into a temporary prefix, started from an empty folder, finds its data and keeps
# its files in the player's own folder. The install is a packager's: DESTDIR below the prefix.
set -euo pipefail
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/root/usr"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr > /dev/null

# What a player's package holds, and nothing else: no developer's tool, no Debian documents
# (a distribution's packaging brings its own).
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) > "$work/installed"
{
  printf '%s\n' games/tesvari share/applications/io.github.tesvari.Tesvari.desktop \
    share/metainfo/io.github.tesvari.Tesvari.metainfo.xml share/man/man6/tesvari.6.gz \
    share/icons/hicolor/64x64/apps/tesvari.png share/icons/hicolor/128x128/apps/tesvari.png \
    share/icons/hicolor/256x256/apps/tesvari.png share/icons/hicolor/scalable/apps/tesvari.svg
  (cd "$build" && find dataQV -type f) | sed 's|^|share/games/tesvari/|'
  (cd "$build" && find locale -name tesvari.mo) | sed 's|^|share/|'
} | sort > "$work/expected"
diff "$work/expected" "$work/installed" || { echo "installed files (- expected, + installed)"; exit 1; }
[ "$(ls -A "$work/root")" = usr ] || { echo "installed outside the prefix: $(ls -A "$work/root")"; exit 1; }

# The replay harness, asked for by name, goes beside the game with its manual page; the runs
# below use it to look at the title.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr --component replay > /dev/null
for f in games/tesvari-replay share/man/man6/tesvari-replay.6.gz; do
  [ -f "$prefix/$f" ] || { echo "the replay component lacks $f"; exit 1; }
done

mkdir "$work/elsewhere"
cd "$work/elsewhere"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
# The title in the C locale (the original title), and further down on an English desktop.
title_in() {
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "$1" \
    "$prefix/games/tesvari-replay" --frames 60 --shot "60:$2" --shots-only > /dev/null
}
title_in LC_ALL=C "$work/title-c.png"

[ -z "$(ls -A "$work/elsewhere")" ] || { echo "wrote into the folder it was started from"; exit 1; }
[ -d "$XDG_DATA_HOME/tesvari" ] || { echo "no per-user folder"; exit 1; }
# The title image (from the installed data) lights the middle of the screen; without the data
# the middle stays black.
python3 - "$work/title-c.png" <<'PY'
import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
pos, idat, width, height = 8, b'', 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        width, height, depth, ctype = struct.unpack('>IIBB', body[:10])
        assert depth == 8 and ctype in (2, 6), (depth, ctype)
        bpp = 3 if ctype == 2 else 4
    if kind == b'IDAT':
        idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
stride = width * bpp
rows, prev = [], bytearray(stride)
# Each row is undone from the one above; the rows below the ones looked at are left alone.
for y in range(min(height, 270)):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line); prev = line
bright = sum(1 for y in range(150, 270) for x in range(300, 700)
             if max(rows[y][x * bpp:x * bpp + 3]) > 200)
print('bright pixels around the title image:', bright)
sys.exit(0 if bright > 200 else 1)
PY
echo "installed game found its data"

# The installed game finds its English catalogue: on an English desktop the title names F1, in
# the C locale it is the original title.
title_in LANG=en_US.UTF-8 "$work/title-en.png"
! cmp -s "$work/title-c.png" "$work/title-en.png" || { echo "no English title"; exit 1; }
echo "installed game found its catalogue"
