# Fails when a header of a mapped folder is not named in that folder's README.md (the map): a new file goes into
# a group of the map when it is added, so the map cannot fall behind the code. A header counts as named when its
# file name without the extension appears anywhere in the README as a whole word. Headers of sub-folders belong
# to the map of the folder above.
#   cmake -DSOURCE_DIR=<top of the source tree> -P cmake/CheckFolderMaps.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckFolderMaps: pass -DSOURCE_DIR=<top of the source tree>")
endif()
set(_mapped_folders core views mainwindow app playback slideshow export)
set(_found "")
set(_checked 0)
foreach(_folder IN LISTS _mapped_folders)
  set(_map "${SOURCE_DIR}/${_folder}/README.md")
  if(NOT EXISTS "${_map}")
    string(APPEND _found "  ${_folder}/: no README.md\n")
    continue()
  endif()
  file(READ "${_map}" _text)
  # Spaces at both ends, so that a name at the very start or end still has a non-word character beside it.
  set(_text " ${_text} ")
  file(GLOB_RECURSE _headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${_folder}/*.h" "${SOURCE_DIR}/${_folder}/*.hpp")
  list(SORT _headers)
  foreach(_header IN LISTS _headers)
    get_filename_component(_name "${_header}" NAME_WLE)
    math(EXPR _checked "${_checked} + 1")
    if(NOT _text MATCHES "[^A-Za-z0-9_]${_name}[^A-Za-z0-9_]")
      string(APPEND _found "  ${_folder}/README.md does not name ${_name} (${_header})\n")
    endif()
  endforeach()
endforeach()
if(_found)
  message(FATAL_ERROR "Folder maps miss headers; add each to the group of its folder's README.md that fits:\n${_found}")
endif()
message(STATUS "${_checked} headers are named in the maps of their folders")
