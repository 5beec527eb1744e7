# suite_tests.cmake -- run after a test program is built (cmake -P): writes OUT, a file ctest
# reads, with one ctest test for each test suite of EXE, all its cases in one process, named
# after the suite. The real-kit tests start a window and software GL for every process, about a
# quarter of a second of CPU time each; one process per suite pays that once for its cases.
#
#   cmake -D EXE=... -D FILTER=... -D WORKING_DIRECTORY=... -D LABELS=... -D LIST=... -D OUT=...
#         -P suite_tests.cmake
# FILTER is a --gtest_filter for the listing; LIST names the variable that gets the tests' names.
execute_process(COMMAND "${EXE}" --gtest_list_tests "--gtest_filter=${FILTER}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} could not list its tests (${status})")
endif()

# Suites stand at the start of a line ("Render3DTest.", or "Prefix/Suite." for a suite of
# parameters), their cases indented below them.
string(REGEX MATCHALL "(^|\n)[^ \n]+\\.\n" suites "${listing}")
set(script "")
set(names "")
foreach(suite IN LISTS suites)
  string(STRIP "${suite}" suite)
  string(REGEX REPLACE "\\.$" "" suite "${suite}")
  string(APPEND script
    "add_test([=[${suite}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKING_DIRECTORY}]=]"
    " LABELS [=[${LABELS}]=])\n")
  list(APPEND names "${suite}")
endforeach()
string(APPEND script "set(${LIST} [=[${names}]=])\n")
file(WRITE "${OUT}" "${script}")
