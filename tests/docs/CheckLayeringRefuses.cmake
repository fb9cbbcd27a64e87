# Makes, one at a time in a copy of the tree, each upward or sideways call the layering checks
# (cmake/CheckLayering.cmake, cmake/CheckPluginIncludes.cmake) must refuse, and fails unless every one is refused
# for its own reason. The copy unedited must pass, so a refusal is the edit's and not the copy's.
#   cmake -DSOURCE_DIR=<top of the tree> -DBUILD_DIR=<its configured build folder> -DWORK_DIR=<scratch folder>
#         [-DGENERATOR=<CMake generator>] -P tests/docs/CheckLayeringRefuses.cmake
# An include edit is checked against BUILD_DIR's link graph (the copy's sources differ by that line only); a link
# edit configures the copy (without tests and benchmarks), since the links are read from CMake itself.
cmake_minimum_required(VERSION 3.20)
foreach(_required SOURCE_DIR BUILD_DIR WORK_DIR)
  if(NOT ${_required})
    message(FATAL_ERROR "CheckLayeringRefuses: pass -D${_required}=...")
  endif()
endforeach()
if(NOT GENERATOR)
  set(GENERATOR "Ninja")
endif()

set(_copy "${WORK_DIR}/tree")
set(_copy_build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${_copy}/scripts")
# What configuring the product needs: the top list, the CMake modules, the resources, the package's list of
# run-time packages and the product folders.
file(COPY "${SOURCE_DIR}/CMakeLists.txt" "${SOURCE_DIR}/cmake" "${SOURCE_DIR}/resources" "${SOURCE_DIR}/platform"
          "${SOURCE_DIR}/core" "${SOURCE_DIR}/daemon" "${SOURCE_DIR}/plugins" "${SOURCE_DIR}/views"
          "${SOURCE_DIR}/export" "${SOURCE_DIR}/playback" "${SOURCE_DIR}/slideshow" "${SOURCE_DIR}/mainwindow"
          "${SOURCE_DIR}/app" "${SOURCE_DIR}/tools" DESTINATION "${_copy}")
file(COPY "${SOURCE_DIR}/scripts/install-deps.sh" DESTINATION "${_copy}/scripts")

# Both checks over the copy, against the link graph in <build>; their exit and their words.
function(_run_checks out_failed out_text build)
  set(_failed FALSE)
  set(_text "")
  foreach(_check CheckLayering CheckPluginIncludes)
    execute_process(
      COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${_copy}" "-DBUILD_DIR=${build}" -P "${_copy}/cmake/${_check}.cmake"
      RESULT_VARIABLE _result
      OUTPUT_VARIABLE _out
      ERROR_VARIABLE _out)
    if(NOT _result EQUAL 0)
      set(_failed TRUE)
    endif()
    string(APPEND _text "${_out}")
  endforeach()
  set(${out_failed} ${_failed} PARENT_SCOPE)
  set(${out_text} "${_text}" PARENT_SCOPE)
endfunction()

function(_configure_copy out_ok out_text)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${_copy}" -B "${_copy_build}" -G "${GENERATOR}" -DQUORVEL_BUILD_TESTS=OFF
            -DQUORVEL_BUILD_BENCH=OFF
    RESULT_VARIABLE _result
    OUTPUT_VARIABLE _out
    ERROR_VARIABLE _out)
  if(_result EQUAL 0)
    set(${out_ok} TRUE PARENT_SCOPE)
  else()
    set(${out_ok} FALSE PARENT_SCOPE)
  endif()
  set(${out_text} "${_out}" PARENT_SCOPE)
endfunction()

# The first file of the copy matching <glob> (relative to the top), for an edit that should not hang on one name.
function(_pick out glob)
  file(GLOB _files RELATIVE "${_copy}" "${_copy}/${glob}")
  list(SORT _files)
  if(NOT _files)
    message(FATAL_ERROR "CheckLayeringRefuses: no file matches ${glob}; choose another for the edit")
  endif()
  list(GET _files 0 _file)
  set(${out} "${_file}" PARENT_SCOPE)
endfunction()

set(_problems "")
set(_count 0)

# _refused(<what> FILE <file> LINE <text> EXPECT <words>... [CONFIGURE])
# Appends <text> to <file> of the copy, runs the checks (after configuring the copy with CONFIGURE), expects them
# to fail with each of <words> in what they say, and puts the file back.
function(_refused what)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "CONFIGURE" "FILE;LINE" "EXPECT")
  math(EXPR _n "${_count} + 1")
  set(_count ${_n} PARENT_SCOPE)
  set(_path "${_copy}/${_arg_FILE}")
  file(READ "${_path}" _original)
  file(APPEND "${_path}" "\n${_arg_LINE}\n")
  set(_graph "${BUILD_DIR}")
  set(_configured TRUE)
  if(_arg_CONFIGURE)
    set(_graph "${_copy_build}")
    _configure_copy(_configured _configure_text)
  endif()
  if(_configured)
    _run_checks(_failed _text "${_graph}")
  endif()
  file(WRITE "${_path}" "${_original}")

  set(_problem "")
  if(NOT _configured)
    set(_problem "the copy did not configure:\n${_configure_text}")
  elseif(NOT _failed)
    set(_problem "the checks let it through")
  else()
    foreach(_words IN LISTS _arg_EXPECT)
      string(FIND "${_text}" "${_words}" _at)
      if(_at EQUAL -1)
        set(_problem "refused, but not for this edit (no \"${_words}\"):\n${_text}")
        break()
      endif()
    endforeach()
  endif()
  if(_problem)
    string(REPLACE "\n" "; " _line "${_arg_LINE}")
    set(_problems "${_problems}  ${what} (${_arg_FILE}: ${_line}): ${_problem}\n" PARENT_SCOPE)
  else()
    message(STATUS "refused: ${what}")
  endif()
endfunction()

# The copy as it is passes, with the build's graph and with its own.
_run_checks(_failed _text "${BUILD_DIR}")
if(_failed)
  message(FATAL_ERROR "CheckLayeringRefuses: the unedited copy fails the checks:\n${_text}")
endif()
_configure_copy(_configured _text)
if(NOT _configured)
  message(FATAL_ERROR "CheckLayeringRefuses: the unedited copy does not configure:\n${_text}")
endif()
_run_checks(_failed _text "${_copy_build}")
if(_failed)
  message(FATAL_ERROR "CheckLayeringRefuses: the unedited copy fails the checks with its own graph:\n${_text}")
endif()

_pick(_views_source "views/*.cpp")
_pick(_views_nested_source "views/*/*.cpp")
_pick(_core_source "core/*.cpp")
_pick(_kit_source "plugins/kit/*.cpp")
_pick(_site_source "plugins/[A-Z]*/*.cpp")
_pick(_tools_source "tools/sitesim/*.cpp")
_pick(_smartfolders_source "mainwindow/SmartFolders/*.cpp")
_pick(_window_header "mainwindow/QVMainWindow.h")
_pick(_pane_header "mainwindow/QVContentPaneController.h")
_pick(_views_header "views/QVShownItemsModel.h")
_pick(_app_header "app/Middleware/QVAppController.h")
_pick(_engine_header "core/QVMediaItem.h")
get_filename_component(_pane_name "${_pane_header}" NAME)

# Refused before the includes were resolved and the links read from CMake.
_refused("an include of a window from a view" FILE "${_views_source}" LINE "#include \"${_window_header}\""
         EXPECT "${_views_source} includes" "views/ may not reach mainwindow/")
_refused("an include of a view from the engine" FILE "${_core_source}" LINE "#include \"${_views_header}\""
         EXPECT "${_core_source} includes" "core/ may not reach views/")
_refused("a site plug-in including the engine outside the contract" FILE "${_site_source}"
         LINE "#include \"${_engine_header}\"" EXPECT "${_site_source}: #include \"${_engine_header}\"")
_refused("playback linking the main window" FILE "playback/CMakeLists.txt"
         LINE "target_link_libraries(quorvel_playback PRIVATE quorvel_mainwindow)" CONFIGURE
         EXPECT "quorvel_playback (playback/) links quorvel_mainwindow" "playback/ may not reach mainwindow/")
_refused("the engine linking Qt6::Widgets" FILE "core/CMakeLists.txt"
         LINE "target_link_libraries(quorvel_core PRIVATE Qt6::Widgets)" CONFIGURE
         EXPECT "quorvel_core (core/) links Qt Widgets (quorvel_core -> Qt6::Widgets)")

# Refused since.
_refused("a relative include of a window from a view" FILE "${_views_nested_source}"
         LINE "#include \"../../${_window_header}\""
         EXPECT "${_views_nested_source} includes \"../../${_window_header}\"" "views/ may not reach mainwindow/")
_refused("an angle include of a window from a view" FILE "${_views_source}" LINE "#include <${_window_header}>"
         EXPECT "${_views_source} includes <${_window_header}>" "views/ may not reach mainwindow/")
_refused("export linking playback through a variable" FILE "export/CMakeLists.txt"
         LINE "set(_player quorvel_playback)\ntarget_link_libraries(quorvel_export PRIVATE \${_player})" CONFIGURE
         EXPECT "quorvel_export (export/) links quorvel_playback" "export/ may not reach playback/")
_refused("the engine linking Qt::Widgets" FILE "core/CMakeLists.txt"
         LINE "target_link_libraries(quorvel_core PRIVATE Qt::Widgets)" CONFIGURE
         EXPECT "quorvel_core (core/) links Qt Widgets (quorvel_core -> Qt::Widgets -> Qt6::Widgets)")
_refused("a site plug-in including a view" FILE "${_site_source}" LINE "#include \"${_views_header}\""
         EXPECT "${_site_source} includes" "plugins/ may not reach views/")
_refused("the plug-in kit including the program" FILE "${_kit_source}" LINE "#include \"${_app_header}\""
         EXPECT "${_kit_source} includes" "plugins/kit/ may not reach app/")
_refused("a tool including the program" FILE "${_tools_source}" LINE "#include \"${_app_header}\""
         EXPECT "${_tools_source} includes" "tools/ may not reach app/")
_refused("the smart-folder sheets including the pane" FILE "${_smartfolders_source}"
         LINE "#include \"../${_pane_name}\""
         EXPECT "${_smartfolders_source} includes \"../${_pane_name}\"" "mainwindow/SmartFolders/ may not reach mainwindow/")

if(_problems)
  message(FATAL_ERROR "CheckLayeringRefuses: of ${_count} edits against the layering, these were not refused:\n"
                      "${_problems}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "CheckLayeringRefuses: all ${_count} edits against the layering refused")
