include(GoogleTest)

# Each case its own CTest test (0, for `ctest -R`), or each test program run as this many processes: starting a
# process per case costs more than many cases do.
set(SORVEL_TEST_BATCHES 0 CACHE STRING "Processes per test program; 0: one per case")

# The tests' own code is built without optimisation: the time they take is spent in the optimised code they test,
# and optimising their unity batches took as long as building the application.
function(sorvel_quick_test_build target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O0>)
endfunction()

# sorvel_test(NAME [ALONE Suite1 Suite2 ...] SOURCES a.cpp b.cpp LIBS lib1 lib2)
# ALONE: suites whose cases each need a process of their own (they point the process's session bus at a bus of
# their own, which later cases would inherit).
# One GoogleTest executable per library, its cases discovered when CTest runs (or run in batches).
function(sorvel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ALONE" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  sorvel_quick_test_build(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(environment "SORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(SORVEL_TEST_BATCHES GREATER 0)
    # A few processes per program, each running every n-th case; failures alone are printed.
    set(alone_suites "")
    if(T_ALONE)
      list(JOIN T_ALONE "|" alone_suites)
      list(TRANSFORM T_ALONE APPEND ".*" OUTPUT_VARIABLE alone_filter)
      list(JOIN alone_filter ":" alone_filter)
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${alone_filter}"
        PROPERTIES ENVIRONMENT "${environment}")
    endif()
    math(EXPR last "${SORVEL_TEST_BATCHES} - 1")
    list(LENGTH T_SOURCES size)
    foreach(batch RANGE ${last})
      add_test(NAME ${name}/${batch}
        COMMAND ${CMAKE_COMMAND} -DBATCH=${batch} -DBATCHES=${SORVEL_TEST_BATCHES} "-DALONE=${alone_suites}"
          -P ${PROJECT_SOURCE_DIR}/cmake/RunTestBatch.cmake -- ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
      # Larger programs start first, so that none is left running alone at the end.
      set_tests_properties(${name}/${batch} PROPERTIES ENVIRONMENT "${environment}" COST ${size})
    endforeach()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# The Qt-free libraries' tests: left out where another build runs them (scripts/test runs them under the
# sanitizers only). They have no precompiled header: each is a batch or two, which compile sooner than the header
# would, and clang's precompiled headers are named by absolute paths the compiler cache cannot make relative.
# SORVEL_LIBRARY_TESTS_CHECK: where they are left out, their sources are still compiled, for this compiler's
# warnings alone (cmake/syntax-check): each compiler finds faults the other lets pass.
function(sorvel_library_test name)
  if(SORVEL_LIBRARY_TESTS)
    sorvel_test(${name} ${ARGN})
  elseif(SORVEL_LIBRARY_TESTS_CHECK)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ALONE" ${ARGN})
    add_library(${name} OBJECT ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/syntax-check)
  endif()
endfunction()

# sorvel_source_definitions(TARGET file.cpp NAME="value" ...)
# Definitions that hold paths of this build (programs the tests start) go on the one file that uses them, compiled
# on its own, so that the rest of the target compiles the same in every clone and hits the compiler cache.
function(sorvel_source_definitions target file)
  set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_DEFINITIONS "${ARGN}"
    SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# sorvel_unity_batches(DIRECTORY)
# Compiles the sources of every target under DIRECTORY that asks for a unity build in batches of
# CMAKE_UNITY_BUILD_BATCH_SIZE, as CMake's own unity build does, but each batch names its files relative to the
# checkout: the batches read the same in every clone, so another clone's build hits the compiler cache directly.
# Files compiled alone (their own definitions, an included .moc) stay out of the batches.
function(sorvel_unity_batches directory)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    sorvel_unity_batches(${subdirectory})
  endforeach()
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(type ${target} TYPE)
    if(NOT unity OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(kept)
    set(batched)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        list(APPEND kept "${source}")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_checkout)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE in_build)
      set(alone TRUE)
      if(path MATCHES "\\.cpp$" AND in_checkout AND NOT in_build)
        get_source_file_property(skip "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
        file(STRINGS "${path}" moc_include REGEX "^#include \".*\\.moc\"")
        if(NOT skip AND NOT moc_include)
          set(alone FALSE)
        endif()
      endif()
      if(alone)
        list(APPEND kept "${source}")
      else()
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        list(APPEND batched "${path}")
      endif()
    endforeach()
    set(batches)
    set(content "")
    set(count 0)
    list(LENGTH batched total)
    foreach(path IN LISTS batched)
      string(APPEND content "#include \"${path}\"\n")
      math(EXPR count "${count} + 1")
      list(LENGTH batches done)
      math(EXPR in_batch "${count} - ${done} * ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
      if(in_batch EQUAL CMAKE_UNITY_BUILD_BATCH_SIZE OR count EQUAL total)
        set(file ${binary_dir}/Batches/${target}/batch_${done}.cpp)
        file(CONFIGURE OUTPUT ${file} CONTENT "${content}")
        list(APPEND batches ${file})
        set(content "")
      endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
    set_property(TARGET ${target} PROPERTY UNITY_BUILD OFF)
    # The batches find their files from the checkout's root.
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  endforeach()
endfunction()

# sorvel_qt_free_library(name SOURCES file... TESTS file... [ALONE file...] LIBS library...)
# A library of the application that needs no Qt, with SOURCES relative to the calling folder. It builds in the
# sanitizer build too; its TESTS join the one test program of these libraries (sorvel_qt_free_tests), those also
# named ALONE outside its unity batches (their names clash with another library's tests), and the application
# leaves its files to it.
function(sorvel_qt_free_library name)
  cmake_parse_arguments(L "" "" "SOURCES;TESTS;ALONE;LIBS" ${ARGN})
  list(TRANSFORM L_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  list(TRANSFORM L_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  list(TRANSFORM L_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  set_property(GLOBAL APPEND PROPERTY SORVEL_QT_FREE_TESTS_ALONE ${L_ALONE})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  set_property(GLOBAL APPEND PROPERTY SORVEL_QT_FREE_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY SORVEL_QT_FREE_FILES ${L_SOURCES} ${L_TESTS})
  set_property(GLOBAL APPEND PROPERTY SORVEL_QT_FREE_TESTS ${L_TESTS})
endfunction()

# sorvel_screen_logic(Screen [LIBS library...])
# The Qt-free logic of the folder SorvelApp/<Screen>: every file of its Logic/ folder, found by the build, and the
# files of Logic/tests/ as its tests. LIBS: what it stands on outside the screens' logic.
# sorvel_screen_logic_library() then makes the one sorvel_qt_free_library sorvel_screen_logic of every folder's
# files. One library rather than one per folder: most folders hold a handful of files, and a library each compiled
# batches of its own in both builds, a minute of a two-core build.
function(sorvel_screen_logic screen)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  set(folder ${PROJECT_SOURCE_DIR}/SorvelApp/${screen}/Logic)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "^${folder}/tests/")
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/tests/*.cpp)
  set_property(GLOBAL APPEND PROPERTY SORVEL_SCREEN_LOGIC ${folder})
  set_property(GLOBAL APPEND PROPERTY SORVEL_SCREEN_LOGIC_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY SORVEL_SCREEN_LOGIC_TESTS ${tests})
  set_property(GLOBAL APPEND PROPERTY SORVEL_SCREEN_LOGIC_LIBS ${L_LIBS})
endfunction()

# The library of every sorvel_screen_logic folder. Every SorvelApp/*/Logic folder must be named by a call: its
# files would otherwise be in no target.
function(sorvel_screen_logic_library)
  file(GLOB folders LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/SorvelApp/*/Logic)
  get_property(built GLOBAL PROPERTY SORVEL_SCREEN_LOGIC)
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY ${folder} AND NOT folder IN_LIST built)
      message(FATAL_ERROR "${folder}: no sorvel_screen_logic call builds it (CMakeLists.txt)")
    endif()
  endforeach()
  get_property(sources GLOBAL PROPERTY SORVEL_SCREEN_LOGIC_SOURCES)
  get_property(tests GLOBAL PROPERTY SORVEL_SCREEN_LOGIC_TESTS)
  get_property(libraries GLOBAL PROPERTY SORVEL_SCREEN_LOGIC_LIBS)
  if(NOT sources)
    return()  # a tree without the application
  endif()
  list(REMOVE_DUPLICATES libraries)
  sorvel_qt_free_library(sorvel_screen_logic SOURCES ${sources} TESTS ${tests} LIBS ${libraries})
endfunction()

# The test program of every sorvel_qt_free_library.
function(sorvel_qt_free_tests name)
  get_property(tests GLOBAL PROPERTY SORVEL_QT_FREE_TESTS)
  get_property(libraries GLOBAL PROPERTY SORVEL_QT_FREE_LIBRARIES)
  get_property(alone GLOBAL PROPERTY SORVEL_QT_FREE_TESTS_ALONE)
  if(tests)
    sorvel_library_test(${name} SOURCES ${tests} LIBS ${libraries})
  endif()
  if(alone AND TARGET ${name})
    set_source_files_properties(${alone} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()
