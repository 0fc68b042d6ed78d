# Helpers that keep each folder's CMakeLists.txt to a few lines.

# The platform floors, bottom to top: each may include only those below it (tools/check-include-order.py).
set(RAVAVIDIR_PLATFORM_FLOORS platform/core platform/mupdf platform/gfx platform/text platform/pdf platform/ui)
# Every source folder, lower ones first; src/ and tests/ add theirs in this order.
set(RAVAVIDIR_FOLDERS ${RAVAVIDIR_PLATFORM_FLOORS} objects forms document raster rastercache editor watchdog app)

# rav_add_folders(): adds each folder of RAVAVIDIR_FOLDERS that the calling folder holds.
macro(rav_add_folders)
  foreach(dir ${RAVAVIDIR_FOLDERS})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

# rav_library(<target> DEPS <libs...>): a static library of every .cpp in the calling folder but main.cpp.
function(rav_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_compile_definitions(${target} PUBLIC RAVAVIDIR_APP_ID="${RAVAVIDIR_APP_ID}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# The environment of every GoogleTest test under CTest: the offscreen platform and one locale, whatever the
# shell that started ctest had.
set(RAVAVIDIR_TEST_ENVIRONMENT "RAVAVIDIR_CTEST=1" "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8")

# rav_test(<target> DEPS <libs...>): one GoogleTest executable of every .cpp in the calling folder,
# each test registered with CTest and labelled with the target (ctest -L picks suites). GUI tests run on the
# offscreen platform.
function(rav_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_compile_definitions(${target} PRIVATE
    RAVAVIDIR_CORPUS_DIR="${RAVAVIDIR_CORPUS_DIR}"
    RAVAVIDIR_TEST_TMP="${CMAKE_BINARY_DIR}/test-tmp")
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} rav_testsupport GTest::gtest GTest::gmock)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  # gtest_discover_tests expands PROPERTIES as a list three times on the way to set_tests_properties, each
  # expansion taking one level of escaping off: the pairs are joined by a semicolon escaped three times (seven
  # backslashes in the value) so they arrive as one ENVIRONMENT list. RAVAVIDIR_CTEST is first, so a test sees
  # when the others were lost (tests/platform/core/TestEnvironmentTest.cpp).
  list(JOIN RAVAVIDIR_TEST_ENVIRONMENT "\\\\\\\\\\\\\\;" environment)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${target} TIMEOUT 600 ENVIRONMENT "${environment}")
endfunction()

# rav_benchmark(<target> <source> DEPS <libs...>): a Google Benchmark program.
function(rav_benchmark target source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${target} ${source})
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
