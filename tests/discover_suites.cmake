# Run when a test executable is built (kvx_add_gtest): lists its tests and
# writes SUITES_FILE, which gives CTest one test per test suite, named
# "<executable>:<suite>", that runs the suite's tests in one process; and for
# each suite named in EACH_TEST_SUITES (comma-separated, as the listing names
# the suite), one test per test, named "<suite>.<test>". CTest orders the
# tests by the times in STARTING_COSTS (the repository's recorded times, the
# longest first); a test of those suites that has no time there yet gets a
# high cost, so that CTest starts it among the first. (A cost set here would
# win over the recorded time: a test with one is started by it alone.)
#
# Variables: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_NAME_PREFIX,
# EACH_TEST_SUITES, SUITES_FILE, STARTING_COSTS.

cmake_minimum_required(VERSION 3.20)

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
string(REPLACE "," ";" each_test_suites "${EACH_TEST_SUITES}")

# The names with a recorded time and their times: each line is
# "<name> <runs> <seconds>".
set(timed_tests "")
set(recorded_times "")
if(EXISTS "${STARTING_COSTS}")
  file(STRINGS "${STARTING_COSTS}" cost_lines)
  foreach(cost_line IN LISTS cost_lines)
    if(cost_line MATCHES "^(.*) [0-9]+ ([0-9.]+)$")
      list(APPEND timed_tests "${CMAKE_MATCH_1}")
      list(APPEND recorded_times "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()

# A suite's line starts in the first column ("Suite." or "Prefix/Suite.",
# perhaps followed by a comment); its tests follow, indented ("Test" or
# "Test/0  # GetParam() = value").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suite "")
set(found_suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND found_suites "${suite}")
    if(NOT suite IN_LIST each_test_suites)
      set(name "${TEST_NAME_PREFIX}${suite}")
      string(APPEND script
        "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==])\n")
    endif()
  elseif(line MATCHES "^  +([A-Za-z0-9_/]+)( +# GetParam\\(\\) = (.*))?$" AND suite IN_LIST each_test_suites)
    set(test "${CMAKE_MATCH_1}")
    # A parameterised test is named by its value, not by its index.
    set(shown "${test}")
    if(CMAKE_MATCH_2)
      string(REGEX REPLACE "/[0-9]+$" "/${CMAKE_MATCH_3}" shown "${test}")
    endif()
    set(name "${suite}.${shown}")
    # CTest reads no time from its own records for a name with a space
    # (a parameterised test named by its value): such a test takes its
    # recorded time as its cost.
    set(cost " COST 100")
    list(FIND timed_tests "${name}" timed)
    if(timed GREATER_EQUAL 0)
      set(cost "")
      if(name MATCHES " ")
        list(GET recorded_times ${timed} recorded)
        set(cost " COST ${recorded}")
      endif()
    endif()
    string(APPEND script
      "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.${test}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]${cost})\n")
  endif()
endforeach()
foreach(suite IN LISTS each_test_suites)
  if(NOT suite IN_LIST found_suites)
    file(REMOVE "${SUITES_FILE}")
    message(FATAL_ERROR "${TEST_EXECUTABLE} lists no suite ${suite}:\n${listing}")
  endif()
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test:\n${listing}")
endif()
file(WRITE "${SUITES_FILE}" "${script}")
