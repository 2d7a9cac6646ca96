# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings and sanitizers shared by every target of the project.
add_compile_options(-Wall -Wextra -Werror)

if(TRAILMILL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TRAILMILL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(TRAILMILL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TRAILMILL_FUZZ needs clang (CXX=clang++)")
  endif()
  # Every object carries coverage for libFuzzer; only the fuzz executables link its main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Debian's hardening, as dpkg-buildflags gives it with every hardening feature on: fortified
# libc calls, a strong stack protector, format checks, relocations read-only and bound at start.
# Only those flags are taken: optimisation and debug information follow the build type. PIE comes
# from position-independent code (set for every target) and check_pie_supported().
# _FORTIFY_SOURCE needs an optimised build (glibc warns otherwise, and warnings are errors), and
# the sanitizers bring checks of their own that clash with it: no hardening under them.
function(_trailmill_hardening_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${TRAILMILL_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${_status})")
  endif()
  separate_arguments(_flags UNIX_COMMAND "${_flags}")
  list(FILTER _flags INCLUDE REGEX
    "^(-D_FORTIFY_SOURCE=|-fstack-|-fcf-protection|-mbranch-protection=|-Wformat|-Werror=format-|-Wl,-z,)")
  set(${out} ${_flags} PARENT_SCOPE)
endfunction()

if(TRAILMILL_HARDEN)
  if(TRAILMILL_SANITIZE OR TRAILMILL_TSAN OR TRAILMILL_FUZZ)
    message(FATAL_ERROR "TRAILMILL_HARDEN and a sanitizer exclude each other: turn one off")
  endif()
  find_program(TRAILMILL_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  _trailmill_hardening_flags(CPPFLAGS _cppflags)
  _trailmill_hardening_flags(CXXFLAGS _cxxflags)
  _trailmill_hardening_flags(LDFLAGS _ldflags)
  foreach(_flag IN LISTS _cppflags _cxxflags)
    if(_flag MATCHES "^-D_FORTIFY_SOURCE=")
      add_compile_options($<$<NOT:$<CONFIG:Debug>>:${_flag}>)
    else()
      add_compile_options(${_flag})
    endif()
  endforeach()
  # Stack clash protection and control-flow protection, which hardening-check asks for and which
  # a newer dpkg-buildflags adds itself: added here when it does not and the compiler knows them.
  include(CheckCXXCompilerFlag)
  foreach(_flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
    string(MAKE_C_IDENTIFIER "TRAILMILL_HAS${_flag}" _known)
    check_cxx_compiler_flag(${_flag} ${_known})
    string(REGEX REPLACE "=.*" "" _name ${_flag})
    if(${_known} AND NOT "${_cxxflags}" MATCHES "${_name}")
      add_compile_options(${_flag})
      list(APPEND _cxxflags ${_flag})
    endif()
  endforeach()
  add_link_options(${_ldflags})
  include(CheckPIESupported)
  check_pie_supported()
  list(JOIN _cppflags " " _cppflags)
  list(JOIN _cxxflags " " _cxxflags)
  list(JOIN _ldflags " " _ldflags)
  message(STATUS "Hardening: ${_cppflags} ${_cxxflags} ${_ldflags} -pie")
endif()
