# Shared compile settings and helpers for every target of the tree.

# Source files are UTF-8; every narrow literal becomes the GBK bytes of the system's own texts.
# The converter is named GB18030, GBK's superset, which gives the same bytes for every GBK
# character: libstdc++'s C++20 <chrono> holds a literal micro sign that plain GBK cannot encode,
# which would make any file that includes it fail to compile. A test pins the bytes.
add_compile_options(-finput-charset=UTF-8)
if(NOT PXQD_FUZZ)
  add_compile_options(-fexec-charset=GB18030)
endif()
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-class-memaccess>)
endif()

if(PXQD_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=thread)
  # The resolvers of target_clones run while the program is loaded, before ThreadSanitizer's
  # runtime is set up, and end every program there: this build takes the plain path instead.
  add_compile_definitions(PXQD_NO_TARGET_CLONES)
# The address and undefined-behaviour build runs at -Og, the level made for debugging: GCC
# compiles the checked code in about two thirds of the time it takes at -O1 (-O0 saves no more
# and runs slower), and compiling is most of what the test command's one build costs.
elseif(PXQD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Og)
  add_link_options(-fsanitize=address,undefined)
  # Its programs are linked at a fixed address: a position-independent test program of this build
  # has over a million relocations for the loader to apply at every start, over a quarter of the
  # time a test process takes to reach its first test, and the tests start some two thousand.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# The fuzz build (clang, its own build folder): coverage for libFuzzer in every library, with
# address and undefined-behaviour checks. Clang converts literals to UTF-8 only, so this build
# leaves the GBK conversion out; no fuzz target depends on GBK literals.
if(PXQD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The checked builds link with lld, which links a test program of the sanitizer build in a third
# of the time the default linker takes; the test command's build links over a hundred of them.
find_program(PXQD_LLD ld.lld)
if((PXQD_SANITIZE OR PXQD_FUZZ) AND PXQD_LLD)
  add_link_options(-fuse-ld=lld)
endif()

find_package(Threads REQUIRED)

# One precompiled header of the standard library's headers that most of the tree's files include,
# made once and used by every library (pxqd_library): reading them is most of what compiling an
# ordinary source file costs.
add_library(pxqd_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeader.cpp)
target_precompile_headers(pxqd_pch PRIVATE
  <algorithm> <array> <atomic> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map> <memory>
  <mutex> <string> <vector>)

# pxqd_library(<name> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
# One static library per folder; headers are included from the repository root.
function(pxqd_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_precompile_headers(${name} REUSE_FROM pxqd_pch)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# pxqd_test(<name> SOURCES ... DEPS ... [LABELS ...] [ENV VAR=value ...])
# One GoogleTest program per test folder area; each test case becomes its own ctest entry.
function(pxqd_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} pxqd_test_support GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE PXQD_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  target_precompile_headers(${name} REUSE_FROM pxqd_test_pch)
  if(ARG_ENV)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 120 ENVIRONMENT "${ARG_ENV}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 120)
  endif()
endfunction()
