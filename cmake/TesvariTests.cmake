# TesvariTests.cmake -- the one way every test of the project is registered with ctest, where it
# is defined, with its name, labels and cost.
#
#   tesvari_add_tests(NAME <name> COMMAND <program> [<arg>...] <options>)
#       One test running a command (a script, a program with arguments of its own).
#   tesvari_add_tests(TARGET <gtest program> [FILTER <gtest filter>] [PER_SUITE | WHOLE <name>]
#                     <options>)
#       The cases of a GoogleTest program, listed by ctest whenever the program is newer than
#       its last listing. The calls for one program share its cases out in the order they are
#       made: each takes the cases its FILTER matches (all by default) that no call before it
#       took, and a case that no call takes fails the run. By default each case is a test of its
#       own, named "Suite.Case"; PER_SUITE makes one test of each suite, named "Suite", its cases
#       in one process (a program that starts a window and software GL pays about a quarter of
#       a second of CPU for each); WHOLE makes one test of them all under the name given.
#
#   <options>
#     LABELS <label>...      required; see the list below
#     COST <number>          ctest starts the costliest first (in every run: a cost given here
#                            outweighs the times ctest measured): about the seconds a test runs
#                            on two quiet cores; 100 and 80 for the tests that run several
#                            games at once and so keep both cores busy, 90 for the tests that
#                            mostly wait, which run beside them, 70 for the package
#     RUN_SERIAL             runs alone, no other test beside it
#     RESOURCE_LOCK <name>   runs beside no other test that names the same lock
#     ENVIRONMENT <VAR=value>...   XDG_CONFIG_HOME is a folder of the build's own unless given
#     TIMEOUT <seconds>
#     WORKING_DIRECTORY <folder>   the build folder of the calling CMakeLists.txt by default
#     SKIP_REGULAR_EXPRESSION <regex>  output that marks a test skipped (a case of its own is
#                            marked skipped by GoogleTest's own line already)
#     NEEDS <need>...        what the test needs beyond the build's own: "root", "display" (an
#                            X display, as under xvfb-run), a path that must exist (a font file,
#                            /usr/sbin/sshd) or a program on PATH. Where one is missing the test
#                            skips with one line naming it (tests/needs.sh); under scripts/test
#                            in CI (TESVARI_NO_SKIPS=1) it fails instead. A need of a single case
#                            inside a program is checked in the case itself (tests/needs.h).
#
# Labels: unit (the game code and tools in one process, no display), platform (the real kit or
# the real game in the X display), fixtures (reads the sample files outside the repository),
# e2e (the real game run as a program), ranking (several games sharing one ranking file),
# network (a real network share, sshfs), packaging (install and Debian package), translations,
# release (the slow checks a release runs, registered with TESVARI_RELEASE_TESTS=ON only).
set(TESVARI_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TesvariTestsListing.cmake)
set(TESVARI_TESTS_NEEDS ${PROJECT_SOURCE_DIR}/tests/needs.sh)

function(tesvari_add_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "RUN_SERIAL;PER_SUITE"
    "NAME;TARGET;FILTER;WHOLE;COST;TIMEOUT;WORKING_DIRECTORY;SKIP_REGULAR_EXPRESSION;RESOURCE_LOCK"
    "COMMAND;LABELS;ENVIRONMENT;NEEDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tesvari_add_tests: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_LABELS)
    message(FATAL_ERROR "tesvari_add_tests(${arg_NAME}${arg_TARGET}): LABELS are required")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  # A game a test starts keeps its settings in a folder of the build's own: it never opens as
  # the developer left their game (full screen, say), nor stores what a test switched.
  if(NOT arg_ENVIRONMENT MATCHES "XDG_CONFIG_HOME=")
    list(APPEND arg_ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/player-config")
  endif()
  # The needs go before the command, checked by needs.sh, whose exit status 77 is a skip.
  set(launcher)
  if(arg_NEEDS)
    set(launcher ${TESVARI_TESTS_NEEDS} ${arg_NEEDS} --)
    set(arg_SKIP_RETURN_CODE 77)
  endif()

  if(arg_COMMAND)
    if(NOT arg_NAME OR arg_TARGET)
      message(FATAL_ERROR "tesvari_add_tests: COMMAND goes with NAME, not TARGET")
    endif()
    # A program of the build named first is its path, as add_test itself would take it.
    list(GET arg_COMMAND 0 program)
    if(launcher AND TARGET ${program})
      list(REMOVE_AT arg_COMMAND 0)
      list(PREPEND arg_COMMAND $<TARGET_FILE:${program}>)
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${launcher} ${arg_COMMAND})
    foreach(property LABELS WORKING_DIRECTORY COST TIMEOUT SKIP_REGULAR_EXPRESSION
        SKIP_RETURN_CODE ENVIRONMENT RESOURCE_LOCK)
      if(DEFINED arg_${property})
        set_property(TEST ${arg_NAME} PROPERTY ${property} ${arg_${property}})
      endif()
    endforeach()
    if(arg_RUN_SERIAL)
      set_property(TEST ${arg_NAME} PROPERTY RUN_SERIAL TRUE)
    endif()
    return()
  endif()

  set(mode PER_CASE)
  if(arg_PER_SUITE)
    set(mode PER_SUITE)
  elseif(arg_WHOLE)
    set(mode WHOLE)
  endif()
  # A case alone in its process is skipped when GoogleTest says so.
  if(mode STREQUAL "PER_CASE" AND NOT DEFINED arg_SKIP_REGULAR_EXPRESSION)
    set(arg_SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endif()
  # The properties, as arguments of set_tests_properties; bracket arguments keep lists whole.
  set(props "LABELS [==[${arg_LABELS}]==] WORKING_DIRECTORY [==[${arg_WORKING_DIRECTORY}]==]")
  foreach(property COST TIMEOUT SKIP_REGULAR_EXPRESSION SKIP_RETURN_CODE ENVIRONMENT RESOURCE_LOCK)
    if(DEFINED arg_${property})
      string(APPEND props " ${property} [==[${arg_${property}}]==]")
    endif()
  endforeach()
  if(arg_RUN_SERIAL)
    string(APPEND props " RUN_SERIAL TRUE")
  endif()

  if(NOT arg_TARGET OR arg_NAME)
    message(FATAL_ERROR "tesvari_add_tests: give NAME with COMMAND, or TARGET (WHOLE names it)")
  endif()
  if(NOT DEFINED arg_FILTER)
    set(arg_FILTER "*")
  endif()
  # Each call a file of its own, read by ctest in the order of the calls; the program's check
  # that every case was taken goes after the last of them.
  get_property(count GLOBAL PROPERTY TESVARI_TESTS_${arg_TARGET})
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR next "${count} + 1")
  set_property(GLOBAL PROPERTY TESVARI_TESTS_${arg_TARGET} ${next})
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/test-lists)
  set(listing ${folder}/${arg_TARGET}.cases)
  set(group ${folder}/${arg_TARGET}.${count}.cmake)
  set(check ${folder}/${arg_TARGET}.check.cmake)
  set(needs "")
  foreach(word IN LISTS launcher)
    string(APPEND needs "[==[${word}]==] ")
  endforeach()
  file(GENERATE OUTPUT ${group} CONTENT
"include([==[${TESVARI_TESTS_SCRIPT}]==])
tesvari_take_cases(${arg_TARGET} [==[$<TARGET_FILE:${arg_TARGET}>]==] [==[${listing}]==]
  [==[${arg_FILTER}]==] ${mode} [==[${arg_WHOLE}]==])
foreach(test IN LISTS tesvari_tests)
  add_test(\"\${test}\" ${needs}[==[$<TARGET_FILE:${arg_TARGET}>]==]
    \"--gtest_filter=\${tesvari_filter_\${test}}\")
  set_tests_properties(\"\${test}\" PROPERTIES ${props})
endforeach()
")
  if(count EQUAL 0)
    file(GENERATE OUTPUT ${check} CONTENT
"tesvari_check_cases(${arg_TARGET} [==[${CMAKE_COMMAND}]==])
")
  endif()
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(REMOVE_ITEM includes ${check})
  list(APPEND includes ${group} ${check})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
endfunction()
