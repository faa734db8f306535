# The program is built in layers, one folder of src/ each. Code includes
# headers as "<folder>/<file>.h", and a layer's include path holds only its own
# folder and those of the layers it names as USES (and theirs, in turn). So
# the rule "a lower layer never reaches for a higher one" is kept by the
# compiler: a core file that includes a host or program header fails to build.
#
# Each layer's folder is seen through a folder of its own in the build tree,
# layers/<name>/<name>, a link to src/<name>; files the build generates for a
# layer go to generated/<name>/<name>.

# A build of the program that differs from another build of these same
# sources only in its build settings (src/config/build_settings.cpp.in: the
# version, the servers, the update key) can link the layers that build
# compiled instead of compiling them again: scripts/test makes the releases
# for its update tests from its main build's objects this way. Only the build
# settings, the program's link and what data/ installs are made here.
set(KESTROW_OBJECTS_FROM "" CACHE PATH
    "Build folder of these sources whose compiled layers this build links")
if(KESTROW_OBJECTS_FROM)
  get_filename_component(KESTROW_OBJECTS_FROM ${KESTROW_OBJECTS_FROM} ABSOLUTE)
  set(from_cache ${KESTROW_OBJECTS_FROM}/CMakeCache.txt)
  if(EXISTS ${from_cache})
    file(STRINGS ${from_cache} from_sources REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
  endif()
  if(NOT from_sources STREQUAL "CMAKE_HOME_DIRECTORY:INTERNAL=${PROJECT_SOURCE_DIR}")
    message(FATAL_ERROR "KESTROW_OBJECTS_FROM is not a build of ${PROJECT_SOURCE_DIR}: ${KESTROW_OBJECTS_FROM}")
  endif()
  if(KESTROW_OBJECTS_FROM STREQUAL PROJECT_BINARY_DIR)
    message(FATAL_ERROR "KESTROW_OBJECTS_FROM names this build itself")
  endif()
endif()

# kestrow_layer(<name> [OBJECT] SOURCES <file>... [USES <layer>...] [LIBRARIES <target>...]
#               [DEFINITIONS <definition>...])
# makes the static library kestrow_<name> (an object library with OBJECT);
# DEFINITIONS hold for the layer and every layer and program built on it.
function(kestrow_layer name)
  cmake_parse_arguments(LAYER "OBJECT" "" "SOURCES;USES;LIBRARIES;DEFINITIONS" ${ARGN})
  set(view ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${view} ${PROJECT_BINARY_DIR}/generated/${name}/${name})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${view}/${name} SYMBOLIC)
  list(TRANSFORM LAYER_USES PREPEND kestrow_)
  if(KESTROW_OBJECTS_FROM)
    kestrow_linked_layer(${name} "${LAYER_OBJECT}")
    target_include_directories(kestrow_${name} INTERFACE ${view} ${PROJECT_BINARY_DIR}/generated/${name})
    target_link_libraries(kestrow_${name} INTERFACE ${LAYER_USES} ${LAYER_LIBRARIES})
    target_compile_definitions(kestrow_${name} INTERFACE ${LAYER_DEFINITIONS})
    return()
  endif()
  if(LAYER_OBJECT)
    add_library(kestrow_${name} OBJECT ${LAYER_SOURCES})
    # Where its objects are, for a build that links them (they are named
    # after the sources, or after batches of them in a unity build).
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layers/${name}.objects
         CONTENT "$<JOIN:$<TARGET_OBJECTS:kestrow_${name}>,\n>\n")
  else()
    add_library(kestrow_${name} STATIC ${LAYER_SOURCES})
  endif()
  target_include_directories(kestrow_${name} PUBLIC ${view} ${PROJECT_BINARY_DIR}/generated/${name})
  target_link_libraries(kestrow_${name} PUBLIC ${LAYER_USES} ${LAYER_LIBRARIES}
                        PRIVATE kestrow_warnings)
  target_compile_definitions(kestrow_${name} PUBLIC ${LAYER_DEFINITIONS})
endfunction()

# The layer KESTROW_OBJECTS_FROM compiled: its static library, or for an
# object layer, the objects that build listed, handed to the programs that
# link it as the object library does.
function(kestrow_linked_layer name object)
  if(object)
    file(STRINGS ${KESTROW_OBJECTS_FROM}/layers/${name}.objects objects)
    add_library(kestrow_${name} INTERFACE)
    target_sources(kestrow_${name} INTERFACE ${objects})
  else()
    file(RELATIVE_PATH folder ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    add_library(kestrow_${name} STATIC IMPORTED GLOBAL)
    set_target_properties(kestrow_${name} PROPERTIES
      IMPORTED_LOCATION ${KESTROW_OBJECTS_FROM}/${folder}/libkestrow_${name}.a)
  endif()
endfunction()

# The folder where a layer's generated headers go, for configure_file.
function(kestrow_generated_dir name out)
  set(${out} ${PROJECT_BINARY_DIR}/generated/${name}/${name} PARENT_SCOPE)
endfunction()
