# The X11 desktop for text insertion: the clipboard (Qt), the front window and activation
# (XCB), synthesized paste keys (XTest) and the focused text field (AT-SPI).
find_package(Qt6 REQUIRED COMPONENTS Gui)
pkg_check_modules(INSERTION_X11 REQUIRED IMPORTED_TARGET x11 xtst xcb)
pkg_check_modules(INSERTION_ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0 glib-2.0)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Accessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeySynthesizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pasteboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Workspace.cpp)
target_link_libraries(platform PUBLIC Qt6::Gui PkgConfig::INSERTION_X11)
target_link_libraries(platform PRIVATE PkgConfig::INSERTION_ATSPI)
