# Blocking HTTP exchanges over Qt Network.
find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Http.cpp)
target_link_libraries(platform PUBLIC Qt6::Network)
