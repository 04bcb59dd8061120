# The keychain and the two secret stores against a real Secret Service: a private session
# bus and gnome-keyring, started and stopped by run-with-secret-service.sh.
pkg_check_modules(LIBSECRET_TESTS REQUIRED IMPORTED_TARGET libsecret-1)
add_executable(settings_secret_service_tests
  ${CMAKE_CURRENT_LIST_DIR}/SecretServiceIntegration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SecretServiceLock.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SecretServiceLock.cpp PROPERTIES
  COMPILE_DEFINITIONS "SECRET_API_SUBJECT_TO_CHANGE")
target_link_libraries(settings_secret_service_tests PRIVATE brindlecove_test_support settings PkgConfig::LIBSECRET_TESTS)

set(secret_service_runner ${CMAKE_CURRENT_LIST_DIR}/run-with-secret-service.sh)
add_test(NAME settings_secret_service_tests
  COMMAND ${secret_service_runner} $<TARGET_FILE:settings_secret_service_tests>
          --gtest_filter=-SecretService.LockedCollection*)
add_test(NAME settings_secret_service_locked_tests
  COMMAND ${secret_service_runner} $<TARGET_FILE:settings_secret_service_tests>
          --gtest_filter=SecretService.LockedCollection*)
set_tests_properties(settings_secret_service_tests settings_secret_service_locked_tests PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/secret-service-lsan.supp:fast_unwind_on_malloc=0"
  TIMEOUT 300)
