list(APPEND KESTROW_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_opener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_window.cpp
)
