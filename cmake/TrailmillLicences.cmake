# SPDX-License-Identifier: GPL-3.0-or-later
# The licence of every source, held by a test: scripts/spdx --check. The device library is under
# the LGPL so that a host of any licence may load it, which only holds while nothing under the GPL
# is compiled into it: the test is given every source the library target is built from (its own
# and those of the static libraries it links, however deep) and follows their includes.

# _trailmill_built_from(TARGET OUT): the sources of TARGET and of every target it links.
function(_trailmill_built_from target out)
  set(_queue ${target})
  set(_seen "")
  set(_sources "")
  while(_queue)
    list(POP_FRONT _queue _t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
    if(NOT TARGET ${_t} OR _t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_imported ${_t} IMPORTED)
    if(_imported)
      continue()
    endif()
    get_target_property(_dir ${_t} SOURCE_DIR)
    get_target_property(_files ${_t} SOURCES)
    foreach(_file IN LISTS _files)
      if(NOT IS_ABSOLUTE ${_file})
        set(_file ${_dir}/${_file})
      endif()
      list(APPEND _sources ${_file})
    endforeach()
    get_target_property(_links ${_t} LINK_LIBRARIES)
    if(_links)
      list(APPEND _queue ${_links})
    endif()
  endwhile()
  set(${out} ${_sources} PARENT_SCOPE)
endfunction()

# trailmill_licence_test(NAME LIBRARY_TARGET)
function(trailmill_licence_test name library)
  _trailmill_built_from(${library} _sources)
  list(JOIN _sources "\n" _text)
  set(_list ${CMAKE_BINARY_DIR}/${library}-sources.txt)
  file(WRITE ${_list} "${_text}\n")
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/spdx --check --library-sources ${_list}
            ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 60)
  # The script itself, on a small tree of its own.
  add_test(NAME spdx_script
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/SpdxTest.sh ${PROJECT_SOURCE_DIR}/scripts/spdx)
  set_tests_properties(spdx_script PROPERTIES TIMEOUT 60)
endfunction()
