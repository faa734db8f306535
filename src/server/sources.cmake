list(APPEND KESTROW_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/settings_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_address.cpp)
