# Fails when a folder calls upwards: an #include of a folder, or a link to a library of a folder, that the table
# below does not allow it, or a Qt Widgets link below the windows. The table is the one README.md's "How it fits
# together" describes; a new edge is a decision, made here and in the README together.
#   cmake -DSOURCE_DIR=<top of the source tree> -P cmake/CheckLayering.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayering: pass -DSOURCE_DIR=<top of the source tree>")
endif()

# What each folder may include and link, besides itself.
set(_allowed_platform "")
set(_allowed_core platform)
set(_allowed_daemon core platform)
set(_allowed_views core platform)
set(_allowed_export views core platform)
set(_allowed_playback export views core platform)
set(_allowed_slideshow views core platform)
set(_allowed_mainwindow slideshow export views core platform)
set(_allowed_app plugins mainwindow playback slideshow export views core platform)
set(_layers platform core daemon views export playback slideshow mainwindow app)
# The engine's folders stay free of Qt Widgets, so that the daemon and the plug-ins never load them.
set(_widget_free platform core daemon)

# The folder each of our libraries is built from; libraries not named here (build settings) are no layer.
set(_folder_of_quorvel_platform platform)
set(_folder_of_quorvel_core core)
set(_folder_of_quorvel_plugin_kit plugins)
set(_folder_of_quorvel_daemon daemon)
set(_folder_of_quorvel_views views)
set(_folder_of_quorvel_webpreview views)
set(_folder_of_quorvel_export export)
set(_folder_of_quorvel_playback playback)
set(_folder_of_quorvel_slideshow slideshow)
set(_folder_of_quorvel_slideshow_render slideshow)
set(_folder_of_quorvel_mainwindow mainwindow)
set(_folder_of_quorvel_smartfolders mainwindow)
set(_folder_of_quorvel_app app)
set(_folder_of_quorvel_update app)

set(_found "")
foreach(_layer IN LISTS _layers)
  set(_may ${_layer} ${_allowed_${_layer}})

  # Includes: the first folder of every quoted include that names one of our folders.
  file(GLOB_RECURSE _sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${_layer}/*.h" "${SOURCE_DIR}/${_layer}/*.hpp"
       "${SOURCE_DIR}/${_layer}/*.cpp")
  list(SORT _sources)
  foreach(_source IN LISTS _sources)
    file(STRINGS "${SOURCE_DIR}/${_source}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[A-Za-z_]+/")
    foreach(_include IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([A-Za-z_]+)/.*" "\\1" _target "${_include}")
      if(NOT _target IN_LIST _may AND (_target IN_LIST _layers OR _target STREQUAL "plugins"))
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+" "" _named "${_include}")
        string(APPEND _found "  ${_source} includes ${_named}: ${_layer}/ may not reach ${_target}/\n")
      endif()
    endforeach()
  endforeach()

  # Link lines: every library of ours that a CMakeLists.txt of the folder links.
  file(GLOB_RECURSE _lists RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${_layer}/CMakeLists.txt")
  list(SORT _lists)
  foreach(_list IN LISTS _lists)
    file(READ "${SOURCE_DIR}/${_list}" _text)
    string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" _calls "${_text}")
    foreach(_call IN LISTS _calls)
      string(REGEX MATCHALL "[A-Za-z0-9_:]+" _words "${_call}")
      foreach(_word IN LISTS _words)
        if(_word STREQUAL "Qt6::Widgets" AND _layer IN_LIST _widget_free)
          string(APPEND _found "  ${_list} links Qt6::Widgets: ${_layer}/ stays free of widgets\n")
        endif()
        set(_to "${_folder_of_${_word}}")
        if(_to AND NOT _to IN_LIST _may)
          string(APPEND _found "  ${_list} links ${_word}: ${_layer}/ may not reach ${_to}/\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(_found)
  message(FATAL_ERROR "Calls against the layering (see cmake/CheckLayering.cmake and README.md):\n${_found}")
endif()
list(LENGTH _layers _count)
message(STATUS "CheckLayering: ${_count} folders call downwards only")
