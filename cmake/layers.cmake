# The program is built in layers, one folder of src/ each. Code includes
# headers as "<folder>/<file>.h", and a layer's include path holds only its own
# folder and those of the layers it names as USES (and theirs, in turn). So
# the rule "a lower layer never reaches for a higher one" is kept by the
# compiler: a core file that includes a host or program header fails to build.
#
# Each layer's folder is seen through a folder of its own in the build tree,
# layers/<name>/<name>, a link to src/<name>; files the build generates for a
# layer go to generated/<name>/<name>.

# kestrow_layer(<name> [OBJECT] SOURCES <file>... [USES <layer>...] [LIBRARIES <target>...])
# makes the static library kestrow_<name> (an object library with OBJECT).
function(kestrow_layer name)
  cmake_parse_arguments(LAYER "OBJECT" "" "SOURCES;USES;LIBRARIES" ${ARGN})
  set(view ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${view} ${PROJECT_BINARY_DIR}/generated/${name}/${name})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${view}/${name} SYMBOLIC)
  list(TRANSFORM LAYER_USES PREPEND kestrow_)
  if(LAYER_OBJECT)
    add_library(kestrow_${name} OBJECT ${LAYER_SOURCES})
  else()
    add_library(kestrow_${name} STATIC ${LAYER_SOURCES})
  endif()
  target_include_directories(kestrow_${name} PUBLIC ${view} ${PROJECT_BINARY_DIR}/generated/${name})
  target_link_libraries(kestrow_${name} PUBLIC ${LAYER_USES} ${LAYER_LIBRARIES}
                        PRIVATE kestrow_warnings)
endfunction()

# The folder where a layer's generated headers go, for configure_file.
function(kestrow_generated_dir name out)
  set(${out} ${PROJECT_BINARY_DIR}/generated/${name}/${name} PARENT_SCOPE)
endfunction()
