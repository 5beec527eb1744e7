# The Debian package: `cpack -G DEB` in the build folder makes tesvari_VERSION-1_amd64.deb.
# The replay harness stays out of it (it is for tests and benchmarks, not for players) unless
# TESVARI_INSTALL_REPLAY installs it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesvari)
set(CPACK_PACKAGE_CONTACT
  "Tesvari maintainers <maintainers@users.noreply.c-seed-af70ba64.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "time-attack racing down a course of spinning balls")
set(CPACK_PACKAGE_DESCRIPTION "\
A small single-player 3D time-attack racing game. Drive down a long straight
course past a hundred spinning balls against the clock: a ball you touch
throws you back, and leaving the course before the start line is a
retirement.
.
The thirty best times go into a ranking file that several PCs can share
through a shared folder. Before each race you pick a time of day, which sets
the light, the shadows, the headlight and the sky.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/tesvari/tesvari)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

# As Debian's own tools make a package: its archives compressed with xz (cpack's control archive
# is remade so by dpkg-deb), and the same bytes from two runs on the same build, every file dated
# SOURCE_DATE_EPOCH or else the last commit's date, in sorted order.
# Where dpkg-deb is there to remake the package, cpack leaves its archive uncompressed: the
# files are compressed once, by dpkg-deb, into the same bytes.
find_program(DPKG_DEB dpkg-deb)
if(DPKG_DEB)
  set(CPACK_DEBIAN_COMPRESSION_TYPE none)
else()
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
endif()
set(CPACK_TESVARI_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/deb_date.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/deb_xz.cmake)

# One package of what `cmake --install` installs and the Debian documents (component "debian",
# last: it works on the installed game).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL game)
if(TESVARI_INSTALL_REPLAY)
  list(APPEND CPACK_COMPONENTS_ALL replay)
endif()
list(APPEND CPACK_COMPONENTS_ALL debian)

# The linked libraries come from dpkg-shlibdeps on the built game. Added to them what the game
# opens without linking it: libGL through libepoxy and SDL, and the fonts of its three faces
# (the Japanese texts in Noto Sans CJK, the ranking board and player code in DejaVu Sans Mono,
# the race clock in URW Gothic). Mesa's drivers are only recommended: another vendor's OpenGL does as well.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, fonts-noto-cjk, fonts-dejavu-core, fonts-urw-base35")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libgl1-mesa-dri)

include(CPack)
