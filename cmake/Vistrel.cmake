# Build helpers shared by every folder: warnings, sanitizers, and one call per library,
# test program and benchmark.

set(VISTREL_ROOT ${CMAKE_SOURCE_DIR})

# Designated initialisers that leave members at their defaults are intended, not a slip.
set(VISTREL_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
# g++ 12 reports overlapping copies that cannot happen in inlined std::string concatenation
# at -O2 (a known false positive of its restrict analysis).
list(APPEND VISTREL_WARNINGS -Wno-restrict)
# The sanitizer presets compile at -O0: instrumentation at -O1 costs about twice the CPU time per
# unit (UndefinedBehaviorSanitizer most), while every check is still compiled in at -O0 and the
# tests are short. (The object-size check of UndefinedBehaviorSanitizer sees fewer object sizes
# without optimisation; AddressSanitizer, in the same tree, reports those out-of-bounds accesses.) The gold linker links the large sanitizer programs in about two thirds of the time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold VISTREL_HAS_GOLD)
if(VISTREL_HAS_GOLD)
  add_link_options(-fuse-ld=gold)
endif()
if(VISTREL_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  list(APPEND VISTREL_WARNINGS -Wno-error=maybe-uninitialized)
elseif(VISTREL_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  list(APPEND VISTREL_WARNINGS -Wno-error=maybe-uninitialized -Wno-error=tsan -Wno-tsan)
elseif(NOT VISTREL_SANITIZER STREQUAL "none")
  message(FATAL_ERROR "VISTREL_SANITIZER must be none, address or thread")
endif()

# The sanitizer presets build each target's sources in combined units (CMAKE_UNITY_BUILD): the
# standard library's templates for our types are then instantiated and instrumented once per
# batch instead of once per file, which is most of a unit's cost at -O0. Inside a combined unit
# every source file counts as an included file, so -Wsubobject-linkage (meant for headers whose
# types use an anonymous namespace) would fire on every file-local type; it stays on in the
# plain builds, where each source is its own unit.
if(CMAKE_UNITY_BUILD)
  list(APPEND VISTREL_WARNINGS -Wno-subobject-linkage)
endif()

# vistrel_library(<name> SOURCES <files...> [DEPS <targets...>])
# One static library per folder; every header is included from the repository root
# ("platform/ax/AX.h"), so the include path is the root for all of them.
function(vistrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${VISTREL_ROOT})
  target_compile_options(${name} PRIVATE ${VISTREL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vistrel_test(<name> SOURCES <files...> DEPS <targets...> [LABELS <labels...>])
# A GoogleTest program; each test case becomes its own ctest test (own process).
function(vistrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VISTREL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${labels}" DISCOVERY_TIMEOUT 60)
  if("threads" IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY VISTREL_THREAD_TESTS ${name})
  endif()
endfunction()

# vistrel_bench(<name> SOURCES <files...> DEPS <targets...>)
function(vistrel_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VISTREL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY VISTREL_BENCHES ${name})
endfunction()
