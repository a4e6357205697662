# quarn_add_pilot(<name> SOURCES <files...> [OUTPUT_DIRECTORY <dir>])
#
# Builds a pilot plug-in the way the harness expects: a shared library named "<name>.so"
# (no "lib" prefix), the plug-in header on its include path, every symbol hidden except the
# five exports (which the header marks visible), and no GNU-unique symbols, so that unloading
# the library really unmaps it and every map starts the pilot from fresh memory.
#
# Pilot authors can copy this file next to their project and include it.
include(CheckCCompilerFlag)
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fno-gnu-unique QUARN_HAVE_NO_GNU_UNIQUE)

set(QUARN_PLUGIN_API_DIR "${CMAKE_CURRENT_LIST_DIR}/../plugin_api" CACHE PATH "directory of quarn_ai.h")

function(quarn_add_pilot name)
  cmake_parse_arguments(PILOT "" "OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  add_library(${name} MODULE ${PILOT_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE "${QUARN_PLUGIN_API_DIR}")
  if(QUARN_HAVE_NO_GNU_UNIQUE)
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
  endif()
  if(PILOT_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${PILOT_OUTPUT_DIRECTORY}")
  endif()
endfunction()
