# The Debian package: `cpack -G DEB` in the build folder makes quorvel_<version>_<arch>.deb, installed under /usr
# with the package-managed marker (an update never replaces what the package manager owns).
# scripts/build-package.sh builds it as Debian builds its own packages (its flags, no tests) and
# scripts/check-package.sh checks it. Its dependencies on libraries are computed from the binaries by
# dpkg-shlibdeps, with versions, as ${shlibs:Depends} is; the programs it runs without linking them are the
# run_programs list of scripts/install-deps.sh, so the two cannot drift apart.

# The project's own address: the package's maintainer, its home page and where the software centres find the
# screenshots.
set(QUORVEL_PROJECT_DOMAIN "quorvel.org" CACHE STRING "The project's web and mail domain")
set(QUORVEL_PACKAGE_MAINTAINER "Quorvel developers <packages@${QUORVEL_PROJECT_DOMAIN}>" CACHE STRING
  "The Debian package's Maintainer")

file(READ "${CMAKE_SOURCE_DIR}/scripts/install-deps.sh" _deps_script)
if(NOT _deps_script MATCHES "\nrun_programs=\\(([^)]*)\\)")
  message(FATAL_ERROR "scripts/install-deps.sh has no run_programs list")
endif()
string(REGEX REPLACE "[ \t\r\n]+" ";" _run_programs "${CMAKE_MATCH_1}")
list(REMOVE_ITEM _run_programs "")
list(JOIN _run_programs ", " _depends)

# Debian's documentation of the package: the copyright file (as it is) and the changelog (compressed as Debian
# wants it: gzip -9n, reproducible), whose latest entry must be this version.
set(_debian "${CMAKE_SOURCE_DIR}/app/desktop/debian")
file(STRINGS "${_debian}/changelog" _latest LIMIT_COUNT 1)
if(NOT _latest MATCHES "^quorvel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "app/desktop/debian/changelog has no entry for ${PROJECT_VERSION} at its top: ${_latest}")
endif()
set(_package_doc "${CMAKE_BINARY_DIR}/package-doc")
file(MAKE_DIRECTORY "${_package_doc}")
add_custom_command(OUTPUT "${_package_doc}/changelog.gz"
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" "${_debian}/changelog" "${_package_doc}/changelog.gz"
  DEPENDS "${_debian}/changelog" VERBATIM)
add_custom_target(quorvel_package_doc ALL DEPENDS "${_package_doc}/changelog.gz")
install(FILES "${_debian}/copyright" "${_package_doc}/changelog.gz" DESTINATION share/doc/quorvel
  COMPONENT package_marker EXCLUDE_FROM_ALL)

# The marker goes only into the package: a plain `cmake --install` leaves it out (EXCLUDE_FROM_ALL), and cpack
# installs its component beside the rest.
set(_package_marker "${CMAKE_BINARY_DIR}/package-marker/${QUORVEL_PACKAGE_MARKER_NAME}")
file(WRITE "${_package_marker}"
  "This installation belongs to the package manager: Quorvel never replaces it itself. Update it through apt.\n")
install(FILES "${_package_marker}" DESTINATION "${QUORVEL_PROGRAM_SUBDIR}/share" COMPONENT package_marker
  EXCLUDE_FROM_ALL)
# The marker and Debian's documentation go only into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};package_marker;/")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorvel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Finds, previews, downloads and organises videos and photos from media sites")
# Debian's extended description: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Quorvel finds, previews, downloads and organises videos and photos from
media-sharing web sites through site plug-ins, keeps them in a library with
collections and smart folders, plays them, makes slideshows, and runs scheduled
downloads through a small background daemon.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_SET_DESTDIR OFF)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${QUORVEL_PROJECT_DOMAIN}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries, which dpkg-shlibdeps must find inside the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/${QUORVEL_PROGRAM_SUBDIR}/lib")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_depends}")
# The parental lock asks polkit, the administrator's install of a new version goes through pkexec, and the
# passwords of the photo-album site's accounts live in the desktop's Secret Service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "polkitd, pkexec, gnome-keyring | kwalletmanager")
set(CPACK_STRIP_FILES ON)
include(CPack)
