# Translation of X11 key events to the stored shortcut numbering: a pure table on the
# keysym constants (header-only x11proto-dev), no Xlib linking.
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/KeyCodes.cpp)
