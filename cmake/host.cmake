# The GTK and WebKit side: the host layer and the program's shell.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

add_library(kestrow_host STATIC ${KESTROW_HOST_SOURCES})
target_link_libraries(kestrow_host PUBLIC kestrow_core PkgConfig::GTK PkgConfig::WEBKIT
                      PRIVATE kestrow_warnings)
# Deprecated GTK and GLib calls fail the build instead of creeping in.
target_compile_definitions(kestrow_host PUBLIC
  GDK_VERSION_MIN_REQUIRED=GDK_VERSION_3_24 GDK_VERSION_MAX_ALLOWED=GDK_VERSION_3_24
  GLIB_VERSION_MIN_REQUIRED=GLIB_VERSION_2_74 GLIB_VERSION_MAX_ALLOWED=GLIB_VERSION_2_74)

add_executable(kestrow-desktop ${KESTROW_SHELL_SOURCES})
target_link_libraries(kestrow-desktop PRIVATE kestrow_host kestrow_warnings)
set_target_properties(kestrow-desktop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
install(TARGETS kestrow-desktop RUNTIME DESTINATION bin)

# The bridge's page script, compiled into the program.
file(READ ${PROJECT_SOURCE_DIR}/src/host/bridge.js KESTROW_BRIDGE_SCRIPT)
configure_file(${PROJECT_SOURCE_DIR}/src/host/bridge_script.h.in
               ${PROJECT_BINARY_DIR}/generated/host/bridge_script.h @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/host/bridge.js)

# The launcher entry: it names the program to docks and panels (the badge's
# launcher-entry signal refers to it by this file's name).
install(FILES ${PROJECT_SOURCE_DIR}/data/com.kestrow.desktop.desktop DESTINATION share/applications)
