# Fails when a folder calls upwards or sideways: an #include of a file, or a link to a library, in a layer that the
# table below does not let it reach, or Qt Widgets linked below the windows. The table is the one README.md's "How
# it fits together" describes; a new edge is a decision, made here and in the README together.
#   cmake -DSOURCE_DIR=<top of the source tree> -DBUILD_DIR=<a configured build folder> -P cmake/CheckLayering.cmake
# Includes are resolved as the compiler finds them, whatever their spelling ("../x.h" against the including file's
# folder first, then <x.h> and "x.h" against the top of the tree, the include folder every library of ours sets).
# Links are read from the graph the configure step writes (cmake/QuorvelLinkGraph.cmake), that is from CMake
# itself: a link through a variable or an alias counts as what it names.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayering: pass -DSOURCE_DIR=<top of the source tree>")
endif()
if(NOT BUILD_DIR OR NOT EXISTS "${BUILD_DIR}/QuorvelLinkGraph.cmake")
  message(FATAL_ERROR "CheckLayering: pass -DBUILD_DIR=<a build folder configured from ${SOURCE_DIR}>; the links "
                      "are read from its QuorvelLinkGraph.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# The layers, lowest first. A file or a target belongs to the innermost layer whose folder holds it, so a folder
# that is a library of its own below its parent (the smart-folder sheets, the update runs, the plug-in kit) is a
# layer of its own.
set(_layers
    platform
    core
    daemon
    plugins/kit
    plugins
    views
    export
    playback
    slideshow
    mainwindow/SmartFolders
    mainwindow
    app/Middleware/Update
    app
    tools)
# What each layer may reach besides itself and the layers inside it; reaching a layer takes in the layers inside it.
# plugins is the site plug-ins (check_plugin_includes also keeps them to core/contract/ of the engine).
set(_reach_platform "")
set(_reach_core platform)
set(_reach_daemon core platform)
set(_reach_plugins/kit core platform)
set(_reach_plugins plugins/kit core platform)
set(_reach_views core platform)
set(_reach_export views core platform)
set(_reach_playback views core platform)
set(_reach_slideshow views core platform)
set(_reach_mainwindow/SmartFolders views core platform)
set(_reach_mainwindow slideshow export views core platform)
set(_reach_app/Middleware/Update plugins/kit core platform)
set(_reach_app plugins mainwindow playback slideshow export views core platform)
set(_reach_tools app/Middleware/Update core platform)
# The engine's layers stay free of Qt Widgets, so that the daemon and the plug-ins never load them.
set(_widget_free platform core daemon plugins/kit plugins)

# The innermost layer holding <path> (relative to the top of the tree), or "" when none does.
function(_layer_of out path)
  set(_best "")
  foreach(_layer IN LISTS _layers)
    string(LENGTH "${_layer}" _length)
    string(LENGTH "${_best}" _best_length)
    if((path STREQUAL _layer OR path MATCHES "^${_layer}/") AND _length GREATER _best_length)
      set(_best "${_layer}")
    endif()
  endforeach()
  set(${out} "${_best}" PARENT_SCOPE)
endfunction()

# Whether layer <from> may reach layer <to>.
function(_may_reach out from to)
  foreach(_allowed IN ITEMS ${from} ${_reach_${from}})
    if(to STREQUAL _allowed OR to MATCHES "^${_allowed}/")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

set(_found "")

# Includes: every #include of every source in a layer, resolved to the file it names.
set(_globs "")
foreach(_layer IN LISTS _layers)
  list(APPEND _globs "${SOURCE_DIR}/${_layer}/*.h" "${SOURCE_DIR}/${_layer}/*.hpp" "${SOURCE_DIR}/${_layer}/*.cpp")
endforeach()
file(GLOB_RECURSE _sources RELATIVE "${SOURCE_DIR}" ${_globs})
list(REMOVE_DUPLICATES _sources)
list(SORT _sources)
set(_include_regex "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
foreach(_source IN LISTS _sources)
  _layer_of(_from "${_source}")
  get_filename_component(_dir "${SOURCE_DIR}/${_source}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${_source}" _includes REGEX "${_include_regex}")
  foreach(_include IN LISTS _includes)
    string(REGEX MATCH "${_include_regex}" _ "${_include}")
    set(_named "${CMAKE_MATCH_2}")
    set(_candidates "${SOURCE_DIR}/${_named}")
    if(CMAKE_MATCH_1 STREQUAL "\"")
      list(PREPEND _candidates "${_dir}/${_named}")
    endif()
    foreach(_candidate IN LISTS _candidates)
      if(EXISTS "${_candidate}" AND NOT IS_DIRECTORY "${_candidate}")
        cmake_path(NORMAL_PATH _candidate)
        file(RELATIVE_PATH _file "${SOURCE_DIR}" "${_candidate}")
        _layer_of(_to "${_file}")
        if(_to AND NOT _file MATCHES "^\\.\\./")
          _may_reach(_ok "${_from}" "${_to}")
          if(NOT _ok)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" _spelled "${_include}")
            string(APPEND _found "  ${_source} includes ${_spelled} (${_file}): ${_from}/ may not reach ${_to}/\n")
          endif()
        endif()
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

# Links: every library a target of ours links, and for the widget-free layers everything that comes with it.
include("${BUILD_DIR}/QuorvelLinkGraph.cmake")
foreach(_target IN LISTS QUORVEL_GRAPH_TARGETS)
  string(MAKE_C_IDENTIFIER "${_target}" _key)
  _layer_of(_from "${QUORVEL_GRAPH_FOLDER_${_key}}")
  if(NOT _from)
    continue()
  endif()
  foreach(_name IN LISTS QUORVEL_GRAPH_LINKS_${_key})
    string(MAKE_C_IDENTIFIER "${_name}" _to_key)
    if(DEFINED QUORVEL_GRAPH_FOLDER_${_to_key})
      _layer_of(_to "${QUORVEL_GRAPH_FOLDER_${_to_key}}")
      if(_to)
        _may_reach(_ok "${_from}" "${_to}")
        if(NOT _ok)
          string(APPEND _found "  ${_target} (${QUORVEL_GRAPH_FOLDER_${_key}}/) links ${_name} "
                               "(${QUORVEL_GRAPH_FOLDER_${_to_key}}/): ${_from}/ may not reach ${_to}/\n")
        endif()
      endif()
    endif()
  endforeach()

  if(_from IN_LIST _widget_free)
    # Breadth first over what the target links and what each of those passes on, remembering the way.
    set(_queue ${QUORVEL_GRAPH_LINKS_${_key}})
    set(_seen ${_queue})
    foreach(_name IN LISTS _queue)
      string(MAKE_C_IDENTIFIER "${_name}" _name_key)
      set(_via_${_name_key} "${_target}")
    endforeach()
    while(_queue)
      list(POP_FRONT _queue _name)
      string(MAKE_C_IDENTIFIER "${_name}" _name_key)
      # A Qt target the graph could not follow (one found in a folder below the top) still says what it is.
      if(_name STREQUAL "Qt6::Widgets" OR (NOT DEFINED QUORVEL_GRAPH_NAME_${_name_key} AND _name MATCHES
                                                                                            "^Qt6?::[A-Za-z]*Widgets$"))
        set(_way "${_name}")
        set(_step "${_name}")
        while(NOT _step STREQUAL _target)
          string(MAKE_C_IDENTIFIER "${_step}" _step_key)
          set(_step "${_via_${_step_key}}")
          set(_way "${_step} -> ${_way}")
        endwhile()
        string(APPEND _found "  ${_target} (${QUORVEL_GRAPH_FOLDER_${_key}}/) links Qt Widgets (${_way}): "
                             "${_from}/ stays free of widgets\n")
        break()
      endif()
      foreach(_next IN LISTS QUORVEL_GRAPH_PASSES_${_name_key})
        if(NOT _next IN_LIST _seen)
          list(APPEND _seen "${_next}")
          list(APPEND _queue "${_next}")
          string(MAKE_C_IDENTIFIER "${_next}" _next_key)
          set(_via_${_next_key} "${_name}")
        endif()
      endforeach()
    endwhile()
  endif()
endforeach()

if(_found)
  message(FATAL_ERROR "Calls against the layering (see cmake/CheckLayering.cmake and README.md):\n${_found}")
endif()
list(LENGTH _layers _layer_count)
list(LENGTH _sources _source_count)
list(LENGTH QUORVEL_GRAPH_TARGETS _target_count)
message(STATUS "CheckLayering: ${_layer_count} layers call downwards only "
               "(${_source_count} sources, ${_target_count} targets)")
