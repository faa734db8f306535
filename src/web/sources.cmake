list(APPEND KESTROW_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app_origins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attach_reply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_arguments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fullscreen_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation_policy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notification_tap.cpp
)
