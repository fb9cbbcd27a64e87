# Shared compile settings, output layout and helpers.

# The program lives in a folder of its own, lib/quorvel/ below the prefix (and below the build tree, which has the
# installed shape so everything runs uninstalled):
#   lib/quorvel/QuorvelProgramFolder   the marker that says the folder is the program's (an update replaces only that)
#   lib/quorvel/bin/                   the program, the schedule daemon and the update helpers (and, in the build
#                                      tree only, the site simulator)
#   lib/quorvel/lib/                   the program's shared libraries
#   lib/quorvel/plugins/               site plug-in bundles and PluginSupport/
#   lib/quorvel/share/                 application resources
#   bin/quorvel                        a link to ../lib/quorvel/bin/quorvel
# Test programs, benchmarks and tools stay in bin/ of the build tree, and static libraries in lib/.
set(QUORVEL_PROGRAM_SUBDIR      "lib/quorvel")
set(QUORVEL_PROGRAM_DIR         "${CMAKE_BINARY_DIR}/${QUORVEL_PROGRAM_SUBDIR}")
set(QUORVEL_PROGRAM_BIN_DIR     "${QUORVEL_PROGRAM_DIR}/bin")
set(QUORVEL_BIN_DIR             "${CMAKE_BINARY_DIR}/bin")
set(QUORVEL_PLUGINS_DIR         "${QUORVEL_PROGRAM_DIR}/plugins")
set(QUORVEL_RESOURCES_DIR       "${QUORVEL_PROGRAM_DIR}/share")
set(QUORVEL_PROGRAM_MARKER_NAME "QuorvelProgramFolder")
set(QUORVEL_PACKAGE_MARKER_NAME "PackageManaged")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${QUORVEL_BIN_DIR}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${QUORVEL_PROGRAM_DIR}/lib")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")

file(WRITE "${QUORVEL_PROGRAM_DIR}/${QUORVEL_PROGRAM_MARKER_NAME}"
  "This folder is Quorvel's own program folder. An update replaces this folder and nothing else.\n")
install(FILES "${QUORVEL_PROGRAM_DIR}/${QUORVEL_PROGRAM_MARKER_NAME}" DESTINATION "${QUORVEL_PROGRAM_SUBDIR}")

# quorvel_program(target [LINK] [BUILD_TREE_ONLY])
# A program of the program folder: built into its bin/, installed there, finding the program's libraries through
# a relative run path wherever the folder is installed. LINK also puts a link to it in bin/ of the build tree
# (the scripts and the README start it from there). BUILD_TREE_ONLY: built there but never installed (the site
# simulator, which only the demo and the tests start).
function(quorvel_program target)
  cmake_parse_arguments(Q "LINK;BUILD_TREE_ONLY" "" "" ${ARGN})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${QUORVEL_PROGRAM_BIN_DIR}"
    INSTALL_RPATH "$ORIGIN/../lib")
  if(NOT Q_BUILD_TREE_ONLY)
    install(TARGETS ${target} RUNTIME DESTINATION "${QUORVEL_PROGRAM_SUBDIR}/bin")
  endif()
  if(Q_LINK)
    file(MAKE_DIRECTORY "${QUORVEL_BIN_DIR}")
    file(CREATE_LINK "../${QUORVEL_PROGRAM_SUBDIR}/bin/${target}" "${QUORVEL_BIN_DIR}/${target}" SYMBOLIC)
  endif()
endfunction()

# quorvel_shared_library(target)
# One of the program's own shared libraries, in the program folder's lib/.
function(quorvel_shared_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION "${QUORVEL_PROGRAM_SUBDIR}/lib" NAMELINK_SKIP)
endfunction()

set(QUORVEL_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread (empty: none)")
option(QUORVEL_WERROR "Treat compiler warnings as errors (CI turns this on)" OFF)

add_library(quorvel_flags INTERFACE)
target_compile_features(quorvel_flags INTERFACE cxx_std_20)
target_compile_options(quorvel_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast -Wno-missing-field-initializers
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
  $<$<BOOL:${QUORVEL_WERROR}>:-Werror>)
target_compile_definitions(quorvel_flags INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_FOREACH QT_NO_KEYWORDS)
# Debug and sanitizer builds also check the standard library's and Qt's own preconditions (bounds, non-empty
# containers), so a broken index fails where it happens instead of corrupting memory quietly.
if(QUORVEL_SANITIZE)
  target_compile_definitions(quorvel_flags INTERFACE _GLIBCXX_ASSERTIONS QT_FORCE_ASSERTS)
else()
  target_compile_definitions(quorvel_flags INTERFACE "$<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS;QT_FORCE_ASSERTS>")
endif()
if(QUORVEL_SANITIZE)
  string(REPLACE "," ";" _san_list "${QUORVEL_SANITIZE}")
  set(_san_flags "-fsanitize=${QUORVEL_SANITIZE}" -fno-omit-frame-pointer -g)
  if("undefined" IN_LIST _san_list)
    list(APPEND _san_flags -fno-sanitize-recover=undefined -fno-sanitize=vptr)
  endif()
  add_compile_options(${_san_flags})
  add_link_options("-fsanitize=${QUORVEL_SANITIZE}")
endif()

# quorvel_no_undefined(target)
# Layering is a link error: a shared library or plug-in module must find every symbol it uses in the libraries
# it names, so a call from a lower layer into a higher one fails to link. clang links its sanitizer and fuzzer
# runtimes into programs only, which leaves their symbols undefined in libraries: the check is off there.
function(quorvel_no_undefined target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (QUORVEL_SANITIZE OR QUORVEL_FUZZ))
    return()
  endif()
  target_link_options(${target} PRIVATE "LINKER:-z,defs")
endfunction()

# quorvel_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [WIDGETS] [PLATFORM] [XVFB|DESKTOP] [SCALED]
#                  [OWNBUS] [LABELS l])
# One GoogleTest program, registered with CTest; its main comes from tests/support. PLATFORM leaves out the
# engine part of the test kit, so a test of the platform layer links no engine library.
function(quorvel_add_test)
  cmake_parse_arguments(T "WIDGETS;PLATFORM;XVFB;DESKTOP;SCALED;OWNBUS" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_WIDGETS)
    target_link_libraries(${T_NAME} PRIVATE quorvel_test_main_widgets)
  else()
    target_link_libraries(${T_NAME} PRIVATE quorvel_test_main)
  endif()
  if(NOT T_PLATFORM)
    target_link_libraries(${T_NAME} PRIVATE quorvel_test_support_lib)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} quorvel_flags)
  # XVFB: the test needs a real X server (window activation, focus between programs): it runs under a virtual
  # display of its own with the xcb platform. DESKTOP: the same with a window manager (openbox), for stacking and
  # focus as a desktop makes them.
  set(_platform offscreen)
  set(_command ${T_NAME})
  if(T_DESKTOP)
    set(_platform xcb)
    set(_command bash ${CMAKE_SOURCE_DIR}/tests/support/desktop-session.sh $<TARGET_FILE:${T_NAME}>)
  elseif(T_XVFB)
    find_program(QUORVEL_XVFB_RUN xvfb-run)
    if(NOT QUORVEL_XVFB_RUN)
      message(FATAL_ERROR "${T_NAME} needs xvfb-run (apt-get install xvfb)")
    endif()
    set(_platform xcb)
    set(_command ${QUORVEL_XVFB_RUN} --auto-servernum "--server-args=-screen 0 1280x800x24" $<TARGET_FILE:${T_NAME}>)
  elseif(T_OWNBUS)
    # A session bus of its own: the test stands in for a desktop service by its well-known name, which the
    # programs run beside it on the shared bus must not meet.
    set(_command dbus-run-session -- $<TARGET_FILE:${T_NAME}>)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Without GL: the program draws its windows in software, and the GL driver's own allocations, made in a
  # library unloaded before the leak check, stay out of it.
  set(_environment "QT_QPA_PLATFORM=${_platform};QT_XCB_GL_INTEGRATION=none;QUORVEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${_command})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${_environment}")
  quorvel_label_test(${T_NAME} ${T_LABELS})
  # SCALED: the program runs a second time as <name>_scale2, with Qt scaling the whole screen by 2, so that its
  # windows start and draw at a device pixel ratio of 2 as on a HiDPI screen (label `hidpi`).
  if(T_SCALED)
    set(_scaled_labels ${T_LABELS} hidpi)
    if(T_NAME IN_LIST QUORVEL_SLOW_TESTS)
      list(APPEND _scaled_labels slow)
    endif()
    add_test(NAME ${T_NAME}_scale2 COMMAND ${_command})
    # A virtual desktop twice as large, so that it holds as many points as at a ratio of 1.
    set_tests_properties(${T_NAME}_scale2 PROPERTIES TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${_environment};QT_SCALE_FACTOR=2;QUORVEL_DESKTOP_SCREEN=2560x1600")
    quorvel_label_test(${T_NAME}_scale2 ${_scaled_labels})
  endif()
endfunction()

# The tests that take longest (real programs, real tools, wall-clock waits): labelled `slow`, so
# `ctest -LE slow` gives a quick run. Measured from ctest's cost file under the sanitizers.
set(QUORVEL_SLOW_TESTS
  test_app_endtoend test_app_gallery test_app_playback_endtoend test_app_process test_app_slideshow_endtoend
  test_daemon_process test_export_video test_playback_channel test_playback_clip test_playback_engine
  test_playback_photo test_slideshow_export test_thumbnail_creators test_registry_teardown)

# quorvel_label_test(test [labels...])
# Every test carries the name of its folder under tests/ as a label (so `ctest -L playback` runs the playback
# tests), the labels it names, and `slow` when it is one of QUORVEL_SLOW_TESTS.
function(quorvel_label_test name)
  file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" _folder "${_rel}")
  set(_labels ${ARGN})
  if(_folder AND NOT _folder MATCHES "^\\.")
    list(PREPEND _labels "${_folder}")
  endif()
  if(name IN_LIST QUORVEL_SLOW_TESTS)
    list(APPEND _labels slow)
  endif()
  list(REMOVE_DUPLICATES _labels)
  if(_labels)
    set_tests_properties(${name} PROPERTIES LABELS "${_labels}")
  endif()
endfunction()

# quorvel_add_site_plugin(NAME Site SOURCES ... LIBS ... RESOURCES file...)
# Builds <Site>.plugin/Contents/Linux/lib<Site>.so with its resource lists in
# <Site>.plugin/Contents/Resources/, inside the plug-ins folder of the build tree
# (or OUTPUT_DIR when given, for test plug-ins).
function(quorvel_add_site_plugin)
  cmake_parse_arguments(P "" "NAME;OUTPUT_DIR" "SOURCES;LIBS;RESOURCES" ${ARGN})
  if(NOT P_OUTPUT_DIR)
    set(P_OUTPUT_DIR "${QUORVEL_PLUGINS_DIR}")
  endif()
  set(_bundle "${P_OUTPUT_DIR}/${P_NAME}.plugin/Contents")
  add_library(${P_NAME} MODULE ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_LIBS} quorvel_flags)
  # Each plug-in keeps its own copy of the static libraries it links (the kit, a site's client): none of their
  # symbols is exported, so every plug-in uses its own download-name counter.
  target_link_options(${P_NAME} PRIVATE "LINKER:--exclude-libs,ALL")
  quorvel_no_undefined(${P_NAME})
  set_target_properties(${P_NAME} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${_bundle}/Linux"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Only the shipped site plug-ins are installed, never the test plug-ins built elsewhere.
  if(P_OUTPUT_DIR STREQUAL QUORVEL_PLUGINS_DIR)
    set(_installed "${QUORVEL_PROGRAM_SUBDIR}/plugins/${P_NAME}.plugin/Contents")
    set_target_properties(${P_NAME} PROPERTIES INSTALL_RPATH "$ORIGIN/../../../../lib")
    install(TARGETS ${P_NAME} LIBRARY DESTINATION "${_installed}/Linux")
    install(FILES ${P_RESOURCES} DESTINATION "${_installed}/Resources")
    set_property(GLOBAL APPEND PROPERTY QUORVEL_SHIPPED_PLUGINS ${P_NAME})
  endif()
  foreach(_res IN LISTS P_RESOURCES)
    get_filename_component(_resname "${_res}" NAME)
    add_custom_command(TARGET ${P_NAME} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_bundle}/Resources"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_res}" "${_bundle}/Resources/${_resname}")
  endforeach()
endfunction()
