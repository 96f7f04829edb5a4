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
# without optimisation; AddressSanitizer, in the same tree, reports those out-of-bounds accesses.)
#
# Linking: lld links a sanitizer test program in about 40 % less CPU time than gold, and gold in
# about two thirds of the default linker's; the first one present is used.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VISTREL_HAS_LLD)
check_linker_flag(CXX -fuse-ld=gold VISTREL_HAS_GOLD)
if(VISTREL_HAS_LLD)
  add_link_options(-fuse-ld=lld)
elseif(VISTREL_HAS_GOLD)
  add_link_options(-fuse-ld=gold)
endif()
# The sanitizer trees build position-dependent programs: every test case is its own process, and
# relocating a position-independent test program at start-up was a third of the ~0.3 s each
# process took before its first test (about 75 CPU-seconds over the whole ASan run). The sanitizers
# check the same either way; only the release build keeps the distribution's default.
if(NOT VISTREL_SANITIZER STREQUAL "none")
  add_compile_options(-fno-pie)
  add_link_options(-no-pie)
endif()
if(VISTREL_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  list(APPEND VISTREL_WARNINGS -Wno-error=maybe-uninitialized)
elseif(VISTREL_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  list(APPEND VISTREL_WARNINGS -Wno-error=maybe-uninitialized -Wno-error=tsan -Wno-tsan)
elseif(VISTREL_SANITIZER STREQUAL "fuzzer")
  # The fuzz tree (`make fuzz`, clang): every unit carries libFuzzer's coverage hooks, and the
  # fuzz targets link libFuzzer itself. libstdc++ 12 offers <expected> only when __cpp_concepts
  # is at least 202002, which clang 16 does not report, though it compiles what <expected> needs.
  # clang warns where g++ does not; its warnings are shown, not fatal.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -U__cpp_concepts -D__cpp_concepts=202002L
                      -Wno-builtin-macro-redefined)
  add_link_options(-fsanitize=address,undefined)
  list(APPEND VISTREL_WARNINGS -Wno-error)
elseif(NOT VISTREL_SANITIZER STREQUAL "none")
  message(FATAL_ERROR "VISTREL_SANITIZER must be none, address, thread or fuzzer")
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

# vistrel_pixel_sources(<files...>): sources of pixel loops (drawing, shrinking, compositing),
# compiled at -O1 in the sanitizer trees too, which otherwise compile at -O0: the frame-cache,
# thumbnail and convergence tests draw and shrink many large frames, and at -O0 under the
# sanitizers one 512 x 9,000 shrink took a good part of a second. Every check is still compiled
# in. (A source with options of its own is compiled apart from the combined units.)
function(vistrel_pixel_sources)
  if(NOT VISTREL_SANITIZER STREQUAL "none")
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -O1)
  endif()
endfunction()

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

# The scheduling weight (ctest's COST) of the slow tests; the demo runs use it as well.
set(VISTREL_SLOW_TEST_COST 1000)

# vistrel_test(<name> SOURCES <files...> DEPS <targets...> [LABELS <labels...>] [SLOW]
#              [WHOLE_SHARDS <n>])
# A GoogleTest program; each test case becomes its own ctest test (own process). SLOW marks a
# program whose cases take seconds each under the sanitizers: ctest starts them first, so that
# on a fresh tree (no timings of an earlier run) they do not start last and run on alone. The
# program also runs whole (below); WHOLE_SHARDS splits that run into n processes, each running
# its share of the tests one after another, for a program too long to run whole in one.
function(vistrel_test name)
  cmake_parse_arguments(ARG "SLOW" "WHOLE_SHARDS" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VISTREL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  set(cost 0)
  if(ARG_SLOW)
    set(cost ${VISTREL_SLOW_TEST_COST})
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${labels}" COST ${cost} DISCOVERY_TIMEOUT 60)
  # The program once more, whole: every test in one process, in an order shuffled by a fixed
  # seed, so that a test that leans on what an earlier one left in the process (or breaks what a
  # later one needs) fails here. Label `whole`, with `threads` kept for the ThreadSanitizer run.
  # It is one long run: ctest starts it among the first.
  set(whole_labels whole)
  if("threads" IN_LIST labels)
    list(APPEND whole_labels threads)
  endif()
  set(whole_command ${name} --gtest_shuffle --gtest_random_seed=7)
  if(NOT ARG_WHOLE_SHARDS OR ARG_WHOLE_SHARDS LESS 2)
    add_test(NAME ${name}.whole COMMAND ${whole_command})
    set_tests_properties(${name}.whole PROPERTIES LABELS "${whole_labels}"
                         COST ${VISTREL_SLOW_TEST_COST})
  else()
    math(EXPR last "${ARG_WHOLE_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}.whole.${shard} COMMAND ${whole_command})
      set_tests_properties(${name}.whole.${shard} PROPERTIES LABELS "${whole_labels}"
        COST ${VISTREL_SLOW_TEST_COST}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_WHOLE_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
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
