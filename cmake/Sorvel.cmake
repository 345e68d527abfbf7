include(GoogleTest)

# sorvel_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable per library, its cases discovered when CTest runs.
function(sorvel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/TestPch.h)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# The Qt-free libraries' tests: left out where another build runs them (scripts/test runs them under the
# sanitizers only).
function(sorvel_library_test name)
  if(SORVEL_LIBRARY_TESTS)
    sorvel_test(${name} ${ARGN})
  endif()
endfunction()
