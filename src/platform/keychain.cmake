# Keychain items on the Secret Service (libsecret), plus the in-memory keychain of the tests.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Keychain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SecretServiceKeychain.cpp)
# GLib's headers use "signals" as a field name; the path-level calls of libsecret are
# marked unstable but have been unchanged for years.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SecretServiceKeychain.cpp PROPERTIES
  COMPILE_DEFINITIONS "QT_NO_KEYWORDS;SECRET_API_SUBJECT_TO_CHANGE")
target_link_libraries(platform PRIVATE PkgConfig::LIBSECRET)
