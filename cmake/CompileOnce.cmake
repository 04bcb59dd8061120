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

option(BRINDLECOVE_UNITY_BUILD "Compile the sources of each target in batches (unity build)" ON)
set(BRINDLECOVE_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
option(BRINDLECOVE_PRECOMPILED_HEADERS "Precompile the Qt and GoogleTest headers once per tree" ON)

if(BRINDLECOVE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${BRINDLECOVE_UNITY_BATCH_SIZE})
  # In a batch every source but the first counts as an included header, so GCC would report
  # each class that holds a type of its source's anonymous namespace (a test fixture, a
  # private state) as if a header declared it.
  add_compile_options(-Wno-subobject-linkage)
endif()

# X11's headers define macros (None, Bool, Status, KeyPress...) and GLib's use "signals", which
# Qt defines, as a field name: a source that includes them is compiled on its own, and without
# the precompiled Qt headers when GLib is among them.
set(brindlecove_x11_includes "^#include <(X11|xcb)/")
set(brindlecove_glib_includes "^#include <(glib|gio|glib-object|atspi|libsecret)[/.]")

# Sources that define, in their anonymous namespace, a name another source of their target
# defines too (kDomain, nowSeconds, writeFile, a test's fixture helpers...), so that two of
# them cannot share a batch: each is compiled on its own. A clash shows as a redefinition in a
# Unity/unity_*.cxx file; add the source named there.
set(brindlecove_unity_loners
  src/controlcenter/comparison/LXCCRecognitionComparisonTool.cpp
  src/controlcenter/features/LXCCPolishComparisonSection.cpp
  src/controlcenter/styles/LXCCPolishStyleEditorPanel.cpp
  src/controlcenter/styles/LXCCPolishStylesPage.cpp
  src/ondevice/LXLocalEngineA.cpp
  src/ondevice/LXLocalEngineB.cpp
  src/ondevice/LXLocalTaskRunner.cpp
  src/pipeline/LXTranscriptionService.cpp
  src/platform/AudioConverter.cpp
  src/platform/FileManager.cpp
  src/platform/AudioFileDecoder.cpp
  src/platform/AudioInput.cpp
  src/platform/PulseOutputVolume.cpp
  src/providers/LXAliyunRealtimeMessages.cpp
  src/providers/LXOpenAICompatibleUpload.cpp
  src/providers/LXPolishComparison.cpp
  src/session/LXDictationRetry.cpp
  src/session/LXDictationStop.cpp
  src/session/LXDictationStreaming.cpp
  tests/app/RegisteredDefaultsTest.cpp
  tests/audio/RecordingArchiveTest.cpp
  tests/classic/ClassicTestSupport.cpp
  tests/classic/MetricsWindowTest.cpp
  tests/classic/SettingsWindowTest.cpp
  tests/controlcenter/dictionary/PageTest.cpp
  tests/controlcenter/features/FeaturesSettingsTest.cpp
  tests/controlcenter/models/ModelsPageTest.cpp
  tests/controlcenter/speedtest/RecordsTest.cpp
  tests/fakes/FakeVolcengineService.cpp
  tests/insertion/TextInserterTest.cpp
  tests/kit/ProviderCatalogueTest.cpp
  tests/pipeline/MetricsFileTest.cpp
  tests/pipeline/RecoveryTaskStoreTest.cpp
  tests/pipeline/StoreFilesTest.cpp
  tests/platform/FolderTest.cpp
  tests/platform/PathsTest.cpp
  tests/providers/RecognitionComparisonTest.cpp)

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
  endif()
  set(${result} ${donor} PARENT_SCOPE)
endfunction()

# Called once every target exists.
function(brindlecove_share_compile_work)
  brindlecove_targets_below(targets ${PROJECT_SOURCE_DIR})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" OR target MATCHES "^brindlecove_pch_")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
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
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      if(x11 OR glib OR relative IN_LIST brindlecove_unity_loners)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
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
endfunction()
