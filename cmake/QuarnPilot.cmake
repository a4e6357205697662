# quarn_add_pilot(<name> SOURCES <files...> [OUTPUT_DIRECTORY <dir>])
#
# Builds a pilot plug-in the way the harness expects: a shared library named "<name>.so"
# (no "lib" prefix), the plug-in header on its include path, every symbol hidden except the
# five exports (which the header marks visible), and no GNU-unique symbols, so that unloading
# the library really unmaps it and every map starts the pilot from fresh memory.
#
# Works for C-only and C++ projects. Outside this tree use the installed package:
#   find_package(QuarnPilot REQUIRED)
#   quarn_add_pilot(my_pilot SOURCES my_pilot.c)
# or copy this file next to your project, set(QUARN_PLUGIN_API_DIR <folder of quarn_ai.h>)
# (a plain variable is enough) and include it.
include_guard(GLOBAL)

# A plain variable or a cache entry set before this file is included wins over the default.
if(NOT QUARN_PLUGIN_API_DIR)
  set(QUARN_PLUGIN_API_DIR "${CMAKE_CURRENT_LIST_DIR}/../plugin_api" CACHE PATH "directory of quarn_ai.h")
endif()

function(quarn_add_pilot name)
  cmake_parse_arguments(PILOT "" "OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  get_filename_component(api_dir "${QUARN_PLUGIN_API_DIR}" ABSOLUTE)
  if(NOT EXISTS "${api_dir}/quarn_ai.h")
    message(FATAL_ERROR "quarn_add_pilot: quarn_ai.h is not in QUARN_PLUGIN_API_DIR (${api_dir}); "
                        "set QUARN_PLUGIN_API_DIR to the folder that holds it.")
  endif()
  add_library(${name} MODULE ${PILOT_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE "${api_dir}")
  # GNU-unique symbols only come from C++ (inline and template statics); the flag is tested
  # only where C++ is enabled.
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  list(FIND languages CXX cxx_index)
  if(NOT cxx_index EQUAL -1)
    include(CheckCXXCompilerFlag)
    check_cxx_compiler_flag(-fno-gnu-unique QUARN_HAVE_NO_GNU_UNIQUE)
    if(QUARN_HAVE_NO_GNU_UNIQUE)
      target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
    endif()
  endif()
  # This tree's sanitizer build (QUARN_SANITIZE) builds its pilots without sanitizers: the
  # batch runner's pilot host is never sanitized and could not load them otherwise, while the
  # sanitized programs load unsanitized pilots as well. Elsewhere the variable is unset.
  if(QUARN_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=all)
    target_link_options(${name} PRIVATE -fno-sanitize=all)
  endif()
  if(PILOT_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${PILOT_OUTPUT_DIRECTORY}")
  endif()
endfunction()
