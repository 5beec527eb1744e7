# Every build of the game is hardened as Debian builds its packages with every hardening feature
# on (DEB_BUILD_MAINT_OPTIONS=hardening=+all), and a little more: a strong stack protector,
# fortified C library calls, format checks, relocations read-only and bound at start, and
# control-flow protection where the processor has it. Executables are position-independent by
# the compiler's own default, as on Debian. The flags come from dpkg-buildflags where it is
# installed and are written out below where it is not; the optimisation and debug information
# stay the build type's. A flag of a kind that the builder's own flags already give (a
# distribution's CXXFLAGS and LDFLAGS, which CMake takes, with CMAKE_BUILD_TYPE=None) is not
# added: theirs stands.
#
# The source folder's path is mapped to "." (a build folder elsewhere to "build") in everything
# built, so that the game's bytes do not depend on where it was built: no build path in them.

# tesvari_debian_flags(CPPFLAGS CXXFLAGS LDFLAGS): the three lists of flags, without those for
# optimisation, debug information and path maps.
function(tesvari_debian_flags cpp_var cxx_var ld_var)
  find_program(TESVARI_DPKG_BUILDFLAGS dpkg-buildflags)
  mark_as_advanced(TESVARI_DPKG_BUILDFLAGS)
  if(TESVARI_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${TESVARI_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|f(file|debug|macro)-prefix-map=.*)$")
      set(${kind} ${flags})
    endforeach()
  else()
    # What dpkg-buildflags gives on Debian 12 with hardening=+all.
    set(CPPFLAGS -Wdate-time -D_FORTIFY_SOURCE=2)
    set(CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
    set(LDFLAGS -Wl,-z,relro -Wl,-z,now)
  endif()
  set(${cpp_var} ${CPPFLAGS} PARENT_SCOPE)
  set(${cxx_var} ${CXXFLAGS} PARENT_SCOPE)
  set(${ld_var} ${LDFLAGS} PARENT_SCOPE)
endfunction()

# tesvari_absent(FLAGS GIVEN OUT): those of FLAGS of which GIVEN (the flags the builder gave,
# a distribution's CXXFLAGS or LDFLAGS) has no kind: a builder's own -D_FORTIFY_SOURCE=3 or
# -fno-stack-protector stands, and nothing is given twice.
function(tesvari_absent flags given out)
  set(kept)
  foreach(flag IN LISTS flags)
    string(REGEX REPLACE "^-D(_FORTIFY_SOURCE)=.*$" "-[DU]\\1[^ ]*" kind "${flag}")
    string(REGEX REPLACE "^-fstack-protector.*$" "-f(no-)?stack-protector[^ ]*" kind "${kind}")
    string(REGEX REPLACE "^-fcf-protection.*$" "-fcf-protection[^ ]*" kind "${kind}")
    if(NOT " ${given} " MATCHES " ${kind} ")
      list(APPEND kept "${flag}")
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()
string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
set(given_compile "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
set(given_link "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${config}}")

tesvari_debian_flags(TESVARI_CPPFLAGS TESVARI_CXXFLAGS TESVARI_LDFLAGS)
tesvari_absent("${TESVARI_CPPFLAGS};${TESVARI_CXXFLAGS}" "${given_compile}" TESVARI_COMPILE_FLAGS)
tesvari_absent("${TESVARI_LDFLAGS}" "${given_link}" TESVARI_LINK_FLAGS)
# Fortified calls need optimisation: an unoptimised debug build goes without them.
list(TRANSFORM TESVARI_COMPILE_FLAGS REPLACE "^(-D_FORTIFY_SOURCE=.*)$"
  "$<$<NOT:$<CONFIG:Debug>>:\\1>")
add_compile_options(${TESVARI_COMPILE_FLAGS})
add_link_options(${TESVARI_LINK_FLAGS})

include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fcf-protection TESVARI_HAVE_CF_PROTECTION)
if(TESVARI_HAVE_CF_PROTECTION)
  tesvari_absent(-fcf-protection "${given_compile}" cf_protection)
  add_compile_options(${cf_protection})
  # The linker marks a program as protected only when every object in it is, and Debian 12's
  # C start files (Scrt1.o, crti.o, crtn.o: a few dozen instructions that run before main) carry
  # no mark. Everything else in the program is built with the protection, so the program is
  # marked as a whole, as it is where the start files are marked (Debian 13 on).
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:-z,ibt,-z,shstk" TESVARI_HAVE_CF_MARKS)
  if(TESVARI_HAVE_CF_MARKS AND NOT " ${given_compile} " MATCHES " -fcf-protection=(none|branch|return) ")
    add_link_options(LINKER:-z,ibt,-z,shstk)
  endif()
endif()

# A builder's own map of the source folder (a distribution maps it to ".", as here) stands.
string(FIND " ${given_compile}" " -ffile-prefix-map=${CMAKE_SOURCE_DIR}=" own_map)
if(own_map EQUAL -1)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
endif()
string(FIND "${CMAKE_BINARY_DIR}/" "${CMAKE_SOURCE_DIR}/" inside)
if(NOT inside EQUAL 0)
  add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()
