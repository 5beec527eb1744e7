#!/usr/bin/env bash
# The one list of dependencies (packaging/dependencies.txt) agrees with the stock Debian
# packaging and with cpack's package: debian/control builds with the packages of kind "build"
# (build-essential goes without saying) and, for the tests only (<!nocheck>), those of kind
# "check"; the game's package depends on or recommends those of kind "run", in both packages.
set -euo pipefail
cd "$(dirname "$0")"
fail() { echo "FAIL: $*"; exit 1; }

kind() {  # the packages of a kind, sorted
  sed 's/#.*//' dependencies.txt | awk -v kind="$1" '{ for (i = 2; i <= NF; i++) if ($i == kind) print $1 }' |
    sort -u
}
field() {  # the value of a control field, its lines joined, one entry a line
  awk -v name="$1" '
    $0 ~ "^" name ":" { on = 1; sub("^" name ":", ""); print; next }
    on && /^[ \t]/ { print; next }
    { on = 0 }' debian/control | tr ',' '\n' | sed 's/^[ \t]*//; s/[ \t]*$//' | grep -v '^$' || true
}
names() { sed 's/[ (<].*//' | sort -u; }

build_depends=$(field Build-Depends)
diff <(kind build | grep -vx build-essential) \
  <(echo "$build_depends" | grep -v '<!nocheck>' | names | grep -vx debhelper-compat) ||
  fail "Build-Depends (without <!nocheck>) are not the packages of kind build (- list, + control)"
diff <(comm -23 <(kind check) <(kind build)) <(echo "$build_depends" | grep '<!nocheck>' | names) ||
  fail "Build-Depends <!nocheck> are not the packages of kind check (- list, + control)"

diff <(kind run) <({ field Depends; field Recommends; } | grep -v '^\${' | names) ||
  fail "debian/control's Depends and Recommends are not the packages of kind run (- list, + control)"
cpack=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_\(DEPENDS\|RECOMMENDS\) "\{0,1\}\([^")]*\)"\{0,1\})$/\2/p' deb.cmake |
  tr ',' '\n' | sed 's/^ *//' | names)
diff <(kind run) <(echo "$cpack") ||
  fail "cpack's Depends and Recommends are not the packages of kind run (- list, + deb.cmake)"
echo "dependencies agree: $(kind build | wc -l) build, $(kind check | wc -l) check, $(kind run | wc -l) run"
