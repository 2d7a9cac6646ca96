# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source under src includes a folder it may not use. The folders' order is the
# one src/CMakeLists.txt gives: a folder uses the folders above it, never one below.
# Run as: cmake -DSOURCE_DIR=<src> -P CheckLayout.cmake
#
# Each rule reads "folder|folders it may include". A file obeys the rule of the longest folder
# that holds it; its own folder is always allowed. Test code (tests/, testing/, bench/,
# benchmarks/, fuzz/) may also use the shared test support and the simulator.
cmake_policy(VERSION 3.20)

set(_rules
  "toolkit|"
  "platform|toolkit"
  "testing|toolkit platform"
  "storage|toolkit platform"
  "device|toolkit"
  "device/frames|toolkit platform device/r7.h"
  "device/log|toolkit platform device/r7.h"
  "device/transport|toolkit platform device/r7.h device/frames device/log"
  "device/commands|toolkit platform device/r7.h device/frames device/log device/transport"
  "device/library|toolkit platform device/r7.h device/frames device/log device/transport device/commands"
  "device/fuzz|toolkit platform device"
  "simulator|toolkit platform device/frames"
  "export|toolkit platform storage"
  "core|toolkit platform storage device/r7.h export"
  "gui|toolkit platform storage device/r7.h export core"
  "gui/trackview|toolkit platform storage core"
  "cli|toolkit platform storage device/r7.h export core"
  "system|toolkit platform testing storage device simulator export core gui cli"
)
set(_test_extra "testing simulator")
# Narrower than a rule: "folder|path" that folder may not include although its rule allows the
# folder above it. The device library is loaded by other programs and must not carry Google
# Earth detection.
set(_forbidden
  "device|platform/earth"
)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayout.cmake needs -DSOURCE_DIR=<the src folder>")
endif()

# True when `path` is `prefix` or lies below it.
function(_under path prefix result)
  string(LENGTH "${prefix}" _n)
  string(SUBSTRING "${path}" 0 ${_n} _head)
  if(_head STREQUAL prefix)
    string(LENGTH "${path}" _len)
    if(_len EQUAL _n)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    string(SUBSTRING "${path}" ${_n} 1 _next)
    if(_next STREQUAL "/")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# The rule of the longest folder holding `file`: sets <out>_folder and <out>_allowed.
function(_rule_for file out)
  set(_best "")
  set(_best_allowed "")
  foreach(_rule IN LISTS _rules)
    string(REPLACE "|" ";" _pair "${_rule}")
    list(GET _pair 0 _folder)
    list(LENGTH _pair _count)
    set(_allowed "")
    if(_count GREATER 1)
      list(GET _pair 1 _allowed)
      string(REPLACE " " ";" _allowed "${_allowed}")
    endif()
    _under("${file}" "${_folder}" _inside)
    string(LENGTH "${_folder}" _len)
    string(LENGTH "${_best}" _best_len)
    if(_inside AND _len GREATER _best_len)
      set(_best "${_folder}")
      set(_best_allowed "${_allowed}")
    endif()
  endforeach()
  set(${out}_folder "${_best}" PARENT_SCOPE)
  set(${out}_allowed "${_best_allowed}" PARENT_SCOPE)
endfunction()

# The first-level folders named by the rules: includes of anything else (generated forms,
# files beside the source) are not layout questions.
set(_known "")
foreach(_rule IN LISTS _rules)
  string(REGEX REPLACE "[/|].*" "" _top "${_rule}")
  list(APPEND _known "${_top}")
endforeach()
list(REMOVE_DUPLICATES _known)

file(GLOB_RECURSE _sources RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.in")
list(SORT _sources)
set(_faults "")
foreach(_file IN LISTS _sources)
  _rule_for("${_file}" _rule)
  if(_rule_folder STREQUAL "")
    continue()
  endif()
  set(_allowed ${_rule_allowed} "${_rule_folder}")
  if(_file MATCHES "(^|/)(tests|testing|bench|benchmarks|fuzz)/")
    string(REPLACE " " ";" _extra "${_test_extra}")
    list(APPEND _allowed ${_extra})
  endif()
  file(STRINGS "${SOURCE_DIR}/${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" _inc "${_line}")
    string(REGEX REPLACE "/.*" "" _inc_top "${_inc}")
    if(NOT _inc_top IN_LIST _known OR _inc_top STREQUAL _inc)
      continue()
    endif()
    set(_ok FALSE)
    foreach(_a IN LISTS _allowed)
      _under("${_inc}" "${_a}" _inside)
      if(_inside)
        set(_ok TRUE)
        break()
      endif()
    endforeach()
    foreach(_f IN LISTS _forbidden)
      string(REPLACE "|" ";" _pair "${_f}")
      list(GET _pair 0 _from)
      list(GET _pair 1 _to)
      _under("${_file}" "${_from}" _from_ok)
      _under("${_inc}" "${_to}" _to_ok)
      if(_from_ok AND _to_ok)
        set(_ok FALSE)
      endif()
    endforeach()
    if(NOT _ok)
      list(JOIN _allowed ", " _may)
      list(APPEND _faults "  ${_file} includes \"${_inc}\"; ${_rule_folder} may use: ${_may}")
    endif()
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n" _text)
  message(FATAL_ERROR "Includes against the folders' order:\n${_text}")
endif()
