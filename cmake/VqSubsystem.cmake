# A subsystem is every .cpp file of its folder, built as one static library.
# Its headers are included by folder ("driver/node.h"), so it exposes the
# source tree; PUBLIC names the libraries its headers use, PRIVATE those only
# its sources use (the layering test holds both to the includes). A folder
# that has no sources becomes an interface library, so that the dependency
# graph stays the same while the folder fills up.
function(vq_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
  endif()
endfunction()

# Every test's time limit in seconds, so that a hang fails with the test's
# name instead of stalling the run: generous for a sanitizer build on a
# machine busy with other work.
set(VQ_TEST_TIMEOUT 600)

# One GoogleTest program per test folder: every *_test.cpp in it, with the
# *_support.cpp files that only its own tests use. DEPENDS names the libraries
# and the shared doubles of tests/support/ that the folder uses; LABELS marks
# its tests (the tsan preset runs those labelled "threads").
function(vq_add_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LABELS;ENVIRONMENT" ${ARGN})
  cmake_language(DEFER CALL vq_limit_folder_tests)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  add_executable(${name} ${sources} ${support})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest_main GTest::gmock Threads::Threads)
  set(properties "")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${VQ_TEST_TIMEOUT} ${properties})
endfunction()

# Gives the tests that the calling folder adds with add_test the time limit.
# vq_add_test_folder has it called at the end of its folder; a folder without
# a GoogleTest program calls it after its last add_test.
function(vq_limit_folder_tests)
  get_directory_property(tests TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES TIMEOUT ${VQ_TEST_TIMEOUT})
  endif()
endfunction()
