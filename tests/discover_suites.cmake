# Run when a test executable is built (kvx_add_gtest): lists its tests and
# writes SUITES_FILE, which gives CTest one test per test suite, named
# "<executable>:<suite>", that runs the suite's tests in one process.
#
# Variables: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_NAME_PREFIX, SUITES_FILE.

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${SUITES_FILE}")
  message(FATAL_ERROR "Cannot list the tests of ${TEST_EXECUTABLE} (${result}):\n${listing}${errors}")
endif()

# A suite's line starts in the first column ("Suite." or "Prefix/Suite.",
# perhaps followed by a comment); its tests follow, indented.
string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." suite_lines "${listing}")
set(script "")
foreach(line IN LISTS suite_lines)
  string(REGEX REPLACE "^\n?(.*)\\.$" "\\1" suite "${line}")
  set(name "${TEST_NAME_PREFIX}${suite}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==])\n")
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test:\n${listing}")
endif()
file(WRITE "${SUITES_FILE}" "${script}")
