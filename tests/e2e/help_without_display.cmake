# `PROGRAM --help` with no display to reach: the usage on stdout, exit status 0, nothing on
# stderr, no file written (the options are read before any device is started).
#   cmake -DPROGRAM=<quarn_lander> -DSCRATCH=<dir> -P help_without_display.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
          --unset=SDL_VIDEODRIVER --unset=XDG_RUNTIME_DIR "${PROGRAM}" --help
  WORKING_DIRECTORY "${SCRATCH}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 30)
file(GLOB left "${SCRATCH}/*")
if(NOT status STREQUAL "0" OR NOT errors STREQUAL "" OR NOT output MATCHES "^Usage: quarn_lander "
   OR NOT output MATCHES "--seed N" OR left)
  message(FATAL_ERROR "status ${status}, files ${left}\nstdout:\n${output}\nstderr:\n${errors}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
