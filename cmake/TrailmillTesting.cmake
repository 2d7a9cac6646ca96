# SPDX-License-Identifier: GPL-3.0-or-later
# A missing source stops the configuration: a test that silently dropped out would let a broken
# tree pass.
function(_trailmill_require_sources name)
  if(NOT ARGN)
    message(FATAL_ERROR "${name} lists no SOURCES")
  endif()
  foreach(_source IN LISTS ARGN)
    if(NOT IS_ABSOLUTE ${_source})
      set(_source ${CMAKE_CURRENT_SOURCE_DIR}/${_source})
    endif()
    if(NOT EXISTS ${_source})
      message(FATAL_ERROR "${_source} does not exist")
    endif()
  endforeach()
endfunction()

# _trailmill_program(NAME ...): parses SOURCES, LIBS, LABELS and TIMEOUT into ARG_* of the
# caller and adds the executable.
macro(_trailmill_program name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  _trailmill_require_sources(${name} ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endmacro()

# trailmill_gtest(NAME SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# One test executable per call, registered with CTest as one test so that test cases that
# share a settings file beside the executable never run at the same time.
function(trailmill_gtest name)
  if(NOT TRAILMILL_TESTS)
    return()
  endif()
  _trailmill_program(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# trailmill_benchmark(NAME SOURCES ... LIBS ...): a program that prints figures; not a test.
function(trailmill_benchmark name)
  if(TRAILMILL_BENCHMARKS)
    _trailmill_program(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE benchmark::benchmark)
  endif()
endfunction()

# trailmill_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer target, built with TRAILMILL_FUZZ.
function(trailmill_fuzzer name)
  if(TRAILMILL_FUZZ)
    _trailmill_program(${name} ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY TRAILMILL_FUZZERS ${name})
  endif()
endfunction()
