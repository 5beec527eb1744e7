#!/usr/bin/env bash
# The Debian package: made with cpack from the build folder into a folder of its own, it holds
# exactly the game's files in Debian's places, depends on what the built game needs, carries
# valid store metadata, desktop entry, icons, manual page and a machine-readable copyright file
# with the game's licence, is hardened and reproducible, passes lintian without errors or
# warnings, and the packaged game finds the packaged data from any folder.
#   deb_test.sh BUILD_FOLDER VERSION
# The tools it runs are the NEEDS of its registration (packaging/CMakeLists.txt).
set -euo pipefail
build="$1"
version="$2"
source=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Two runs one after the other, with no date given: the same bytes.
for out in out again; do
  env -u SOURCE_DATE_EPOCH cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/$out" \
    > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
done
deb="$work/out/tesvari_${version}-1_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/out"; fail "no package named $(basename "$deb")"; }
cmp "$deb" "$work/again/$(basename "$deb")" || fail "two runs of cpack made different packages"

# Its archives are xz, as dpkg-deb makes them; every file carries one date, the last commit's
# in a git checkout; the files are in sorted order.
[ "$(ar t "$deb" | tr '\n' ' ')" = "debian-binary control.tar.xz data.tar.xz " ] ||
  fail "archives: $(ar t "$deb" | tr '\n' ' ')"
dates=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{print $4 " " $5}' |
  sort -u)
[ "$(echo "$dates" | wc -l)" -eq 1 ] || fail "the files carry several dates: $dates"
if commit=$(git -C "$source" log -1 --format=%ct 2> /dev/null); then
  [ "$dates" = "$(TZ=UTC date -d "@$commit" '+%Y-%m-%d %H:%M:%S')" ] ||
    fail "the files are dated $dates, not the last commit's date"
fi
dpkg-deb --fsys-tarfile "$deb" | tar -t > "$work/order"
LC_ALL=C sort -c "$work/order" || fail "the files are not in sorted order"

# Control fields: the linked libraries as dpkg-shlibdeps found them in the built game, and
# what the game opens without linking it.
[ "$(dpkg-deb -f "$deb" Package)" = tesvari ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "${version}-1" ] || fail "version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"
depends=",$(dpkg-deb -f "$deb" Depends | tr -d ' '),"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
# A linked library's entry carries the least version that dpkg-shlibdeps worked out.
for package in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libopenal1 \
               libepoxy0 libfontconfig1; do
  [[ "$depends" == *",$package(>="* ]] || fail "Depends lacks $package (>= ...)"
done
for package in libgl1 fonts-noto-cjk fonts-dejavu-core fonts-urw-base35; do
  [[ "$depends" == *",$package,"* ]] || fail "Depends lacks $package"
done
[[ "$depends" != *-dev[,\(]* ]] || fail "Depends names a development package"
[ "$(dpkg-deb -f "$deb" Recommends)" = libgl1-mesa-dri ] || fail "Recommends"

# The file list: the game alone in /usr/games (no replay harness), the data folder exactly as
# generated, the message catalogues, and the desktop, store, icon, manual and Debian files.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort > "$work/files"
{
  printf '%s\n' usr/games/tesvari \
    usr/share/applications/io.github.tesvari.Tesvari.desktop \
    usr/share/metainfo/io.github.tesvari.Tesvari.metainfo.xml \
    usr/share/icons/hicolor/64x64/apps/tesvari.png \
    usr/share/icons/hicolor/128x128/apps/tesvari.png \
    usr/share/icons/hicolor/256x256/apps/tesvari.png \
    usr/share/icons/hicolor/scalable/apps/tesvari.svg \
    usr/share/man/man6/tesvari.6.gz \
    usr/share/doc/tesvari/copyright usr/share/doc/tesvari/changelog.Debian.gz \
    usr/share/doc/tesvari/changelog.gz
  (cd "$build" && find dataQV -type f) | sed 's|^|usr/share/games/tesvari/|'
  (cd "$build" && find locale -name tesvari.mo) | sed 's|^|usr/share/|'
} | sort > "$work/expected"
diff "$work/expected" "$work/files" || fail "file list (- expected, + packaged)"
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ && $2 != "root/root" {exit 1}' || fail "files not owned by root"

root="$work/root"
dpkg-deb -x "$deb" "$root"

# Each icon stands in the folder of its real size, under the name the desktop entry gives, and
# all show the same picture as the scalable one.
icons="$root/usr/share/icons/hicolor"
for size in 64x64 128x128 256x256; do
  real=$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24)
assert d[:8] == b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' \
    "$icons/$size/apps/tesvari.png")
  [ "$real" = "$size" ] || fail "icon is $real, installed as $size"
done
grep -qx 'Icon=tesvari' "$root/usr/share/applications/io.github.tesvari.Tesvari.desktop" ||
  fail "the desktop entry names another icon"
python3 "$source/packaging/icons_match.py" "$icons" tesvari || fail "the icons differ"

# Store metadata and desktop entry validate, and name each other and the program.
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.tesvari.Tesvari.metainfo.xml" ||
  fail "AppStream metadata"
desktop-file-validate "$root/usr/share/applications/io.github.tesvari.Tesvari.desktop" ||
  fail "desktop entry"
grep -qx 'Exec=tesvari' "$root/usr/share/applications/io.github.tesvari.Tesvari.desktop" ||
  fail "desktop entry does not start tesvari"
grep -q '<launchable type="desktop-id">io.github.tesvari.Tesvari.desktop</launchable>' \
  "$root/usr/share/metainfo/io.github.tesvari.Tesvari.metainfo.xml" || fail "launchable"

# The manual page reads without warnings, and every document's newest release is this one.
MANWIDTH=80 man --warnings -l "$root/usr/share/man/man6/tesvari.6.gz" > "$work/man.txt" \
  2> "$work/man.err" || fail "man"
[ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "manual page warnings"; }
grep -q "^TESVARI(6)" "$work/man.txt" || fail "manual page heading"
grep -q "^\.TH TESVARI 6 [0-9-]* \"Tesvari ${version//./\\.}\"" \
  <(gzip -dc "$root/usr/share/man/man6/tesvari.6.gz") || fail "manual page names another version"
grep -m1 '<release ' "$root/usr/share/metainfo/io.github.tesvari.Tesvari.metainfo.xml" |
  grep -q "version=\"$version\"" || fail "newest AppStream release is not $version"
cmp <(gzip -dc "$root/usr/share/doc/tesvari/changelog.gz") "$source/CHANGELOG.md" ||
  fail "changelog.gz is not CHANGELOG.md"
gzip -dc "$root/usr/share/doc/tesvari/changelog.Debian.gz" | head -1 |
  grep -q "^tesvari (${version//./\\.}-1) " || fail "newest changelog entry is not ${version}-1"

# The licence: MIT (Expat, as Debian names it) in a machine-readable copyright file whose text is
# the LICENSE file's, and named in the store metadata.
copyright="$root/usr/share/doc/tesvari/copyright"
[ "$(head -1 "$copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not machine-readable"
grep -qx 'Files: \*' "$copyright" || fail "the copyright file covers no files"
[ "$(grep -c '^License: Expat$' "$copyright")" -eq 2 ] ||
  fail "the copyright file does not give the Expat licence and its text"
diff <(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE") \
  <(awk '/^ Permission is hereby granted/ {on = 1} on && !/^ / {exit} on' "$copyright" |
    sed 's/^ //; s/^\.$//') || fail "the copyright file's licence text is not LICENSE's"
metainfo="$root/usr/share/metainfo/io.github.tesvari.Tesvari.metainfo.xml"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "no project licence"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "metadata licence"

# Hardened as Debian builds: the packaged game, and the game and the harness as built, pass
# hardening-check (PIE, stack protector, fortified functions, RELRO, BIND_NOW, control-flow
# protection), and the game's own code has the landing instructions the protection relies on.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  for program in "$build/tesvari" "$build/tesvari-replay"; do
    objdump -d --disassemble=main "$program" | grep -A1 '<main>:' | grep -q endbr64 ||
      fail "$program is built without control-flow protection"
  done
fi
hardening-check "$root/usr/games/tesvari" "$build/tesvari" "$build/tesvari-replay" ||
  fail "hardening-check"
# No compiler notes in the packaged game, and no path of the source or build folder in any.
! readelf -S -W "$root/usr/games/tesvari" | grep -q ' \.comment ' ||
  fail "the packaged game keeps its .comment section"
for program in "$root/usr/games/tesvari" "$build/tesvari" "$build/tesvari-replay"; do
  for path in "$source" "$(cd "$build" && pwd)"; do
    ! grep -a -q -F "$path" "$program" || fail "$program holds the path $path"
  done
done

# lintian, pedantic: no errors, and no warnings besides the one for a first upload that closes
# no bug report; the rest is shown.
lintian -I -E --pedantic "$deb" > "$work/lintian.txt" 2>&1 || { cat "$work/lintian.txt"; fail "lintian"; }
grep -v 'running with root privileges' "$work/lintian.txt" || true
! grep '^[EW]:' "$work/lintian.txt" | grep -v '^W: tesvari: initial-upload-closes-no-bugs ' ||
  fail "lintian errors or warnings"

# The packaged game, started from an empty folder, reads the packaged data (no line about a
# file it cannot load) and keeps its files in the player's own folder. A terminate signal
# ends it with status 0 once it takes the signal as a quit (SDL's handler, set up with the
# window); it is sent then, however long a loaded machine makes the start. Its pictures are not
# looked at: Mesa's software renderer is told to leave the pixels unshaded, in the game's own
# thread.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
HOME="$work/home" XDG_DATA_HOME="$work/home/data" LP_PERF=no_shade LP_NUM_THREADS=0 \
  "$root/usr/games/tesvari" 2> "$work/game.err" &
game=$!
catches_term() {  # bit 15 of the signals the process catches
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$game/status" 2> /dev/null) || return 1
  [ -n "$mask" ] && (( (16#$mask >> 14) & 1 ))
}
for _ in $(seq 600); do
  catches_term && break
  kill -0 "$game" 2> /dev/null || break
  sleep 0.1
done
sleep 0.5  # a few frames of the title
status=0
kill -TERM "$game" 2> /dev/null || true
wait "$game" || status=$?
[ "$status" -eq 0 ] || { cat "$work/game.err"; fail "the packaged game ended with status $status"; }
! grep -q 'cannot load' "$work/game.err" || { cat "$work/game.err"; fail "data not found"; }
[ -z "$(ls -A "$work/elsewhere")" ] || fail "wrote into the folder it was started from"
[ -d "$work/home/data/tesvari" ] || fail "no per-user folder"
echo "package $(basename "$deb") is sound"
