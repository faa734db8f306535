list(APPEND KESTROW_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/form_urlencoded.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/idna.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ipv4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ipv6.cpp
  ${CMAKE_CURRENT_LIST_DIR}/origin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/percent_encoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/special_scheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_serializer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp
)
