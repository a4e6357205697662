# A new author's first pilot: the README's minimal pilot, in a C-only project that copied
# cmake/QuarnPilot.cmake and names the header's folder with a plain set(). It must configure
# on the first try and build without a warning under -Wall -Wextra.
#   -DSOURCE=<source tree> -DSCRATCH=<empty folder to work in> -DC_COMPILER=<cc>
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/pilot")
file(COPY "${SOURCE}/cmake/QuarnPilot.cmake" DESTINATION "${SCRATCH}/pilot")

file(READ "${SOURCE}/README.md" readme)
string(FIND "${readme}" "```c\n#include \"quarn_ai.h\"" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no minimal pilot in a ```c block")
endif()
math(EXPR start "${start} + 5")
string(SUBSTRING "${readme}" ${start} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} pilot)
file(WRITE "${SCRATCH}/pilot/steady.c" "${pilot}")

file(WRITE "${SCRATCH}/pilot/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.16)\n"
  "project(steady C)\n"
  "set(QUARN_PLUGIN_API_DIR \"${SOURCE}/plugin_api\")\n"
  "include(QuarnPilot.cmake)\n"
  "quarn_add_pilot(steady SOURCES steady.c)\n")

execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SCRATCH}/pilot" -B "${SCRATCH}/build"
                        "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=-Wall -Wextra -Werror"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the copied helper failed:\n${out}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${SCRATCH}/build"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR out MATCHES "warning")
  message(FATAL_ERROR "building the README's pilot failed or warned:\n${out}")
endif()
if(NOT EXISTS "${SCRATCH}/build/steady.so")
  message(FATAL_ERROR "no steady.so was built:\n${out}")
endif()
