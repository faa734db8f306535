list(APPEND KESTROW_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/permissions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compositing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_directory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_state.cpp
)
list(APPEND KESTROW_SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_window_builder.cpp
)
