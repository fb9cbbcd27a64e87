# The Debian package: `cpack -G DEB` in the build folder makes quorvel_<version>_<arch>.deb, installed under /usr
# with the package-managed marker (an update never replaces what the package manager owns). Its dependencies are
# the run-time packages scripts/install-deps.sh lists, so the two cannot drift apart.

file(READ "${CMAKE_SOURCE_DIR}/scripts/install-deps.sh" _deps_script)
if(NOT _deps_script MATCHES "\nrun_packages=\\(([^)]*)\\)")
  message(FATAL_ERROR "scripts/install-deps.sh has no run_packages list")
endif()
string(REGEX REPLACE "[ \t\r\n]+" ";" _run_packages "${CMAKE_MATCH_1}")
list(REMOVE_ITEM _run_packages "")
# A sanitizer build needs the sanitizers' run-time libraries too.
if(QUORVEL_SANITIZE MATCHES "address")
  list(APPEND _run_packages libasan8)
endif()
if(QUORVEL_SANITIZE MATCHES "undefined")
  list(APPEND _run_packages libubsan1)
endif()
if(QUORVEL_SANITIZE MATCHES "thread")
  list(APPEND _run_packages libtsan2)
endif()
list(JOIN _run_packages ", " _depends)

# The marker goes only into the package: a plain `cmake --install` leaves it out (EXCLUDE_FROM_ALL), and cpack
# installs its component beside the rest.
set(_package_marker "${CMAKE_BINARY_DIR}/package-marker/${QUORVEL_PACKAGE_MARKER_NAME}")
file(WRITE "${_package_marker}"
  "This installation belongs to the package manager: Quorvel never replaces it itself. Update it through apt.\n")
install(FILES "${_package_marker}" DESTINATION "${QUORVEL_PROGRAM_SUBDIR}/share" COMPONENT package_marker
  EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};package_marker;/")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorvel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Quorvel developers <quorvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Finds, previews, downloads and organises videos and photos from media sites")
set(CPACK_PACKAGE_DESCRIPTION "Quorvel finds, previews, downloads and organises videos and photos from \
media-sharing web sites through site plug-ins, keeps them in a library with collections and smart folders, plays \
them, makes slideshows, and runs scheduled downloads through a small background daemon.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_SET_DESTDIR OFF)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_depends}")
# The parental lock asks polkit, the administrator's install of a new version goes through pkexec, and the
# passwords of the photo-album site's accounts live in the desktop's Secret Service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "polkitd, pkexec, gnome-keyring | kwalletmanager")
set(CPACK_STRIP_FILES ON)
include(CPack)
