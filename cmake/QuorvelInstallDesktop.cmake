# Runs at install time, when the prefix is known: the desktop entry starts the installed program by its path (a
# prefix of one's own need not be on PATH), and the install helper's polkit action names the helper's installed
# path. Everything goes below the prefix, the polkit actions too: polkit reads only /usr/share/polkit-1/actions,
# so an installation into another prefix needs them made known there by hand (the README says how); files put
# there by an install step would be owned by no package and outlive the prefix they name.
#
# Set by the caller: QUORVEL_DESKTOP_ENTRY, QUORVEL_POLKIT_ACTIONS (ready files), QUORVEL_POLKIT_TEMPLATES (with
# @QUORVEL_INSTALL_HELPER_PATH@), QUORVEL_INSTALL_STAGE (a scratch folder of the build tree),
# QUORVEL_PROGRAM_SUBDIR.

set(_prefix "${CMAKE_INSTALL_PREFIX}")
set(_program "${_prefix}/bin/quorvel")
set(QUORVEL_INSTALL_HELPER_PATH "${_prefix}/${QUORVEL_PROGRAM_SUBDIR}/bin/quorvel-install-helper")
# One scratch folder per destination, so that two installs at once (a test's and a package's) never mix.
string(MD5 _destination "$ENV{DESTDIR}${_prefix}")
set(QUORVEL_INSTALL_STAGE "${QUORVEL_INSTALL_STAGE}/${_destination}")
file(MAKE_DIRECTORY "${QUORVEL_INSTALL_STAGE}")

# An Exec argument with reserved characters goes in double quotes, with ", `, $ and \ escaped by a backslash;
# the value is then a desktop-file string, whose backslashes are doubled, and whose % starts a field code.
set(_exec "${_program}")
if(NOT _exec MATCHES "^[A-Za-z0-9/._+,=:@-]+$")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _exec "${_exec}")
  string(REPLACE "\\" "\\\\" _exec "${_exec}")
  set(_exec "\"${_exec}\"")
endif()
string(REPLACE "%" "%%" _exec "${_exec}")
file(STRINGS "${QUORVEL_DESKTOP_ENTRY}" _lines)
set(_entry "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^Exec=")
    set(_line "Exec=${_exec}")
  endif()
  string(APPEND _entry "${_line}\n")
endforeach()
get_filename_component(_entry_name "${QUORVEL_DESKTOP_ENTRY}" NAME)
file(WRITE "${QUORVEL_INSTALL_STAGE}/${_entry_name}" "${_entry}")
file(INSTALL DESTINATION "${_prefix}/share/applications" TYPE FILE FILES "${QUORVEL_INSTALL_STAGE}/${_entry_name}")
# The entry an earlier version installed under another name, when it starts this same program: left, the launcher
# would list the program twice.
set(_old_entry "$ENV{DESTDIR}${_prefix}/share/applications/quorvel.desktop")
if(EXISTS "${_old_entry}")
  file(STRINGS "${_old_entry}" _old_exec REGEX "^Exec=")
  if(_old_exec STREQUAL "Exec=${_exec}")
    file(REMOVE "${_old_entry}")
  endif()
endif()

set(_actions ${QUORVEL_POLKIT_ACTIONS})
foreach(_template IN LISTS QUORVEL_POLKIT_TEMPLATES)
  get_filename_component(_name "${_template}" NAME_WLE)
  configure_file("${_template}" "${QUORVEL_INSTALL_STAGE}/${_name}" @ONLY)
  list(APPEND _actions "${QUORVEL_INSTALL_STAGE}/${_name}")
endforeach()
file(INSTALL DESTINATION "${_prefix}/share/polkit-1/actions" TYPE FILE FILES ${_actions})
