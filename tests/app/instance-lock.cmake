# The single-instance tests run a second copy of the lock holder as a real process.
add_executable(instance_lock_holder ${CMAKE_CURRENT_LIST_DIR}/InstanceLockHolder.cpp)
target_link_libraries(instance_lock_holder PRIVATE app)
add_dependencies(app_tests instance_lock_holder)
target_compile_definitions(app_tests PRIVATE
  BRINDLECOVE_INSTANCE_LOCK_HOLDER="$<TARGET_FILE:instance_lock_holder>")
