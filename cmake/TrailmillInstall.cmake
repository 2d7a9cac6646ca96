# SPDX-License-Identifier: GPL-3.0-or-later
# Where an installed copy keeps its programs. The program, trailmill-cli and the device library
# share one folder (lib/<multiarch>/trailmill), since each program loads the library from
# beside itself; bin/ holds a link to each program.
include(GNUInstallDirs)
set(TRAILMILL_INSTALL_PROGDIR ${CMAKE_INSTALL_LIBDIR}/trailmill)

# trailmill_install_program(TARGET): the program into the shared folder, and bin/TARGET linking
# to it. The prefix is known only when installing (cmake --install --prefix): the link is
# made then.
function(trailmill_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${TRAILMILL_INSTALL_PROGDIR} COMPONENT trailmill)
  file(RELATIVE_PATH _from_bin /${CMAKE_INSTALL_BINDIR} /${TRAILMILL_INSTALL_PROGDIR}/${target})
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(CREATE_LINK \"${_from_bin}\" \"\${_bin}/${target}\" SYMBOLIC)
    message(STATUS \"Installing: \${_bin}/${target} -> ${_from_bin}\")
  " COMPONENT trailmill)
endfunction()
