# Helpers shared by every folder's CMake file.

# suite_test(NAME SOURCES... LIBS libs... [LABELS labels...])
# Tests labelled "threads" also join the target `thread_tests` (see
# suite_thread_tests), which the ThreadSanitizer run builds alone.
# A GoogleTest executable registered with CTest. Each test runs with its own
# platform root (a fresh temporary folder), so no test sees another's registry.
function(suite_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} suite_testmain GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE SUITE_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set(props TIMEOUT 120)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if("threads" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY SUITE_THREAD_TEST_TARGETS ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# suite_component(NAME FILE_NAME SOURCES...)
# A component library: a shared object with the four self-registration entry
# points, named as the deliverable (skein3.ocx, slotkeeper.dll, ...).
function(suite_component target file_name)
  add_library(${target} MODULE ${ARGN})
  target_link_libraries(${target} PRIVATE host platform)
  get_filename_component(stem ${file_name} NAME_WE)
  get_filename_component(ext ${file_name} EXT)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${stem} SUFFIX ${ext}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# suite_thread_tests(): the target `thread_tests`, everything the tests
# labelled "threads" need (their executables with their own dependencies,
# and the extra targets given). Called once, after every folder is added.
function(suite_thread_tests)
  get_property(targets GLOBAL PROPERTY SUITE_THREAD_TEST_TARGETS)
  add_custom_target(thread_tests DEPENDS ${targets} ${ARGN})
endfunction()

# suite_fuzz_target(NAME CORPUS dir SOURCES... LIBS libs...)
# A fuzz target: SOURCES define fuzzing::Check (fuzz/check.h). In the fuzz
# build (-DFUZZ=ON) it is the libFuzzer program NAME, listed with its corpus
# in fuzz_targets.txt of the build folder for `make fuzz`; otherwise it is
# the test NAME_corpus, which replays every file of CORPUS through Check.
function(suite_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)
  if(FUZZ)
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/libfuzzer_main.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS} platform)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY SUITE_FUZZ_TARGETS ${name})
    set_property(GLOBAL APPEND_STRING PROPERTY SUITE_FUZZ_LIST "${name} ${corpus}\n")
    return()
  endif()
  suite_test(${name}_corpus SOURCES ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_test.cpp
    LIBS ${F_LIBS} platform)
  target_compile_definitions(${name}_corpus PRIVATE FUZZ_CORPUS_DIR="${corpus}" FUZZ_TARGET=${name})
endfunction()

# suite_fuzz_targets(): in the fuzz build, the target `fuzz_targets` (every
# fuzz program) and fuzz_targets.txt (one "NAME CORPUS" a line). Called once,
# after every folder is added.
function(suite_fuzz_targets)
  if(NOT FUZZ)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY SUITE_FUZZ_TARGETS)
  get_property(list GLOBAL PROPERTY SUITE_FUZZ_LIST)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${list}")
  add_custom_target(fuzz_targets DEPENDS ${targets})
endfunction()
