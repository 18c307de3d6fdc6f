cmake_minimum_required(VERSION 3.25)
# Fails when a test of the build has no time limit (TIMEOUT): a hang in such a
# test would stall the whole run instead of failing with the test's name. Run as:
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build folder> -P check_test_limits.cmake
execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} --show-only=json-v1
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD_DIR}: ${listed}")
endif()
string(JSON tests GET "${listing}" tests)
string(JSON count LENGTH "${tests}")
string(REGEX MATCHALL "\"name\" *: *\"TIMEOUT\"" limits "${tests}")
list(LENGTH limits limited)
if(limited EQUAL count)
  message(STATUS "Each of the ${count} tests has a time limit.")
  return()
endif()
# Only on failure: name the tests, one parse each.
set(unlimited "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON test GET "${tests}" ${index})
  if(NOT test MATCHES "\"TIMEOUT\"")
    string(JSON name GET "${test}" name)
    list(APPEND unlimited "${name}")
  endif()
endforeach()
list(JOIN unlimited ", " unlimited)
message(FATAL_ERROR "Tests without a time limit (TIMEOUT): ${unlimited}")
