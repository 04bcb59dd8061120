# Most of a unit's compile time goes to Qt's (and in the tests GoogleTest's) headers and to
# the inline code they instantiate, not to the unit's own lines. Two settings share that work:
#
# - Unity batches: the sources of a target are compiled a few at a time as one unit, so the
#   headers are read, and their inline functions emitted, once per batch.
# - Precompiled headers: every library and every test program reuses one precompiled set of
#   the Qt (and GoogleTest) headers the code base includes most, built once per tree for the
#   libraries (-fPIC) with and without Qt Widgets and once for the test programs (-fPIE).
#
# Each source keeps its own includes: the precompiled set only saves reading them again.
# docs/build.md has the measured figures and the rules for sources that cannot share a batch.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

option(BRINDLECOVE_UNITY_BUILD "Compile the sources of each target in batches (unity build)" ON)
set(BRINDLECOVE_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
option(BRINDLECOVE_PRECOMPILED_HEADERS "Precompile the Qt and GoogleTest headers once per tree" ON)

if(BRINDLECOVE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${BRINDLECOVE_UNITY_BATCH_SIZE})
  # In a batch every source but the first counts as an included header, so GCC would report
  # each class that holds a type of its source's anonymous namespace (a test fixture, a
  # private state) as if a header declared it. Clang has no such warning and refuses the
  # flag.
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-Wsubobject-linkage brindlecove_has_subobject_linkage_warning)
  if(brindlecove_has_subobject_linkage_warning)
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# X11's headers define macros (None, Bool, Status, KeyPress...) and GLib's use "signals", which
# Qt defines, as a field name: a source that includes them is compiled on its own, and without
# the precompiled Qt headers when GLib is among them.
set(brindlecove_x11_includes "^#include <(X11|xcb)/")
set(brindlecove_glib_includes "^#include <(glib|gio|glib-object|atspi|libsecret)[/.]")

set(brindlecove_pch_core
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QHash>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QMap> <QObject> <QPointer>
  <QRegularExpression> <QSet> <QString> <QStringList> <QThread> <QTimer> <QUrl> <QVariant>
  <QVariantList> <QVariantMap>
  <algorithm> <atomic> <chrono> <cmath> <functional> <memory> <mutex> <optional> <utility>
  <vector>)
set(brindlecove_pch_widgets
  <QApplication> <QFont> <QFontMetricsF> <QGuiApplication> <QImage> <QKeyEvent> <QLabel>
  <QLineEdit> <QMouseEvent> <QPainter> <QPainterPath> <QPushButton> <QScreen> <QScrollBar>
  <QWidget>)
set(brindlecove_pch_test <gmock/gmock.h> <gtest/gtest.h>)

if(BRINDLECOVE_PRECOMPILED_HEADERS)
  # A precompiled header serves only units with the same _REENTRANT as its own, and GLib's
  # and PulseAudio's flags set it in some targets: every unit is compiled for threads (which
  # they all use through Qt) so that one set serves them all.
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()

# Whether TARGET links LIBRARY, directly or through the project's own libraries.
function(brindlecove_links result target library)
  set(pending ${target})
  set(seen ${target})
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(direct ${current} LINK_LIBRARIES)
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS direct interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item STREQUAL library)
        set(${result} ON PARENT_SCOPE)
        return()
      endif()
      if(TARGET ${item} AND NOT item IN_LIST seen)
        get_target_property(imported ${item} IMPORTED)
        if(NOT imported)
          list(APPEND pending ${item})
          list(APPEND seen ${item})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${result} OFF PARENT_SCOPE)
endfunction()

function(brindlecove_targets_below result dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    brindlecove_targets_below(below ${sub})
    list(APPEND targets ${below})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# The target holding one precompiled set, made on first use: an object library of one empty
# source with the same flags as the targets that reuse it.
function(brindlecove_pch_donor result set_name pie)
  if(pie)
    set(donor brindlecove_pch_${set_name}_pie)
  else()
    set(donor brindlecove_pch_${set_name}_pic)
  endif()
  if(NOT TARGET ${donor})
    set(empty ${PROJECT_BINARY_DIR}/pch/empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "")
    endif()
    add_library(${donor} OBJECT ${empty})
    set_target_properties(${donor} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
    if(pie)
      # What CMake gives programs with position-independent code; a header precompiled
      # with -fPIC is refused by a -fPIE unit and the other way round.
      set_target_properties(${donor} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${donor} PRIVATE -fPIE)
    endif()
    set(headers ${brindlecove_pch_core})
    target_link_libraries(${donor} PRIVATE Qt6::Core)
    if(set_name MATCHES "widgets")
      list(APPEND headers ${brindlecove_pch_widgets})
      target_link_libraries(${donor} PRIVATE Qt6::Widgets)
    endif()
    if(set_name MATCHES "test")
      list(APPEND headers ${brindlecove_pch_test})
      find_package(GTest REQUIRED)
      target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Clang stamps a precompiled header with the time it was made and its users with that
      # stamp, so that no two builds of one would ever be the same for ccache.
      target_compile_options(${donor} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
  endif()
  set(${result} ${donor} PARENT_SCOPE)
endfunction()

# Puts the sources listed in LISTING (lines "target<TAB>directory<TAB>source") into unity
# batches: two sources share one only if neither's file-local names (anonymous namespace,
# static, #define) appear among the other's identifiers, so that no call can bind to a name
# another source meant for itself. Sources that join no batch are compiled alone. The
# batches depend on the sources' text, so editing one configures the tree again.
function(brindlecove_assign_unity_batches listing)
  set(batches ${PROJECT_BINARY_DIR}/unity_batches.txt)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py ${listing} ${batches}
            ${BRINDLECOVE_UNITY_BATCH_SIZE}
    COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py)
  file(STRINGS ${listing} lines)
  foreach(line IN LISTS lines)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 2 source)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endforeach()
  file(STRINGS ${batches} lines)
  foreach(line IN LISTS lines)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 target)
    list(GET fields 1 source)
    list(GET fields 2 batch)
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${batch})
  endforeach()
endfunction()

# Called once every target exists.
function(brindlecove_share_compile_work)
  brindlecove_targets_below(targets ${PROJECT_SOURCE_DIR})
  set(unity_listing ${PROJECT_BINARY_DIR}/unity_sources.txt)
  file(WRITE ${unity_listing} "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" OR target MATCHES "^brindlecove_pch_")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
    set(skip_pch)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
      if(NOT EXISTS ${source})
        continue()
      endif()
      file(STRINGS ${source} x11 REGEX "${brindlecove_x11_includes}")
      file(STRINGS ${source} glib REGEX "${brindlecove_glib_includes}")
      get_source_file_property(definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
      get_source_file_property(alone ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(NOT x11 AND NOT glib AND NOT definitions AND NOT alone)
        file(APPEND ${unity_listing} "${target}\t${source_dir}\t${source}\n")
      endif()
      if(glib)
        list(APPEND skip_pch ${source})
      endif()
    endforeach()
    if(NOT BRINDLECOVE_PRECOMPILED_HEADERS)
      continue()
    endif()
    brindlecove_links(qt ${target} Qt6::Core)
    if(NOT qt)
      continue()
    endif()
    brindlecove_links(widgets ${target} Qt6::Widgets)
    brindlecove_links(gtest ${target} GTest::gtest)
    set(set_name core)
    if(widgets)
      set(set_name widgets)
    endif()
    if(type STREQUAL "EXECUTABLE")
      # Loading a precompiled set costs about what reading the headers once does, and making
      # one costs ten times that: of the programs only the test programs, many and large,
      # share one. The others are a source or two each.
      if(NOT gtest)
        continue()
      endif()
      brindlecove_pch_donor(donor ${set_name}_test ON)
    else()
      brindlecove_pch_donor(donor ${set_name} OFF)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
    # The file that includes the target's moc output is empty in most targets, and holds
    # code that needs little more than QObject in the others.
    get_target_property(binary_dir ${target} BINARY_DIR)
    list(APPEND skip_pch ${binary_dir}/${target}_autogen/mocs_compilation.cpp)
    # Sources built with definitions of their own (QT_NO_KEYWORDS for GLib) and those that
    # include GLib cannot use headers precompiled without them.
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
      get_source_file_property(definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
      if(definitions)
        list(APPEND skip_pch ${source})
      endif()
    endforeach()
    if(skip_pch)
      set_source_files_properties(${skip_pch} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  if(BRINDLECOVE_UNITY_BUILD)
    brindlecove_assign_unity_batches(${unity_listing})
  endif()
endfunction()
