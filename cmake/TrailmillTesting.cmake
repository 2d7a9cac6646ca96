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

# _trailmill_program(NAME ...): parses EACH_CASE, SOURCES, LIBS, LABELS and TIMEOUT into ARG_*
# of the caller and adds the executable.
macro(_trailmill_program name)
  cmake_parse_arguments(ARG "EACH_CASE" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  _trailmill_require_sources(${name} ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endmacro()

# trailmill_gtest(NAME SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [EACH_CASE])
# One test executable per call, registered with CTest as one test so that test cases that
# share a settings file beside the executable never run at the same time. With EACH_CASE,
# whose cases share nothing, every case is a CTest test of its own ("NAME.<case>"), so that
# they run side by side; the TIMEOUT is then each case's.
function(trailmill_gtest name)
  if(NOT TRAILMILL_TESTS)
    return()
  endif()
  _trailmill_program(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(_properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS AND NOT ARG_EACH_CASE)
    list(APPEND _properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_EACH_CASE)
    include(GoogleTest)
    # Listed when CTest starts, by the program itself: a sanitizer build may be slow to start.
    gtest_discover_tests(${name} TEST_PREFIX "${name}." EXTRA_ARGS --gtest_color=no
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${_properties} TEST_LIST ${name}_cases)
    # Discovery passes its properties on as single words, so a list of labels would come
    # apart; they are set on the listed cases by a script CTest reads after the listing.
    if(ARG_LABELS)
      set(_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
      file(WRITE ${_script}
        "set_tests_properties(\${${name}_cases} PROPERTIES LABELS \"${ARG_LABELS}\")\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_script})
    endif()
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES ${_properties}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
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
