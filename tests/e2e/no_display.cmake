# Copies the run directory to SCRATCH, starts PROGRAM there with no display to reach, and
# checks that it ends with exit status 5, says on one line of stderr what could not be created,
# and leaves every file as it was.
#   cmake -DPROGRAM=<quarn_lander> -DARENA=<run directory> -DSCRATCH=<dir> -P no_display.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${ARENA}/" DESTINATION "${SCRATCH}")
get_filename_component(program_name "${PROGRAM}" NAME)
file(COPY "${PROGRAM}" DESTINATION "${SCRATCH}")

function(list_files out)
  file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE "${SCRATCH}" "${SCRATCH}/*")
  set(listing)
  foreach(f IN LISTS files)
    if(IS_DIRECTORY "${SCRATCH}/${f}")
      list(APPEND listing "${f}/")
    else()
      file(SHA256 "${SCRATCH}/${f}" hash)
      list(APPEND listing "${f} ${hash}")
    endif()
  endforeach()
  list(SORT listing)
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

# A login session without a display: no X or Wayland display to reach, but a runtime
# directory as every session has (without one the Wayland client library complains on stderr).
set(runtime_dir "${SCRATCH}.runtime")
file(REMOVE_RECURSE "${runtime_dir}")
file(MAKE_DIRECTORY "${runtime_dir}")

list_files(before)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
          --unset=SDL_VIDEODRIVER "XDG_RUNTIME_DIR=${runtime_dir}" "./${program_name}"
  WORKING_DIRECTORY "${SCRATCH}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 30)
list_files(after)

if(NOT status STREQUAL "5")
  message(FATAL_ERROR "exit status ${status}, expected 5\n${output}${errors}")
endif()
if(NOT output STREQUAL "" OR NOT errors MATCHES "^cannot create the graphics device: [^\n]+\n$")
  message(FATAL_ERROR "the program printed:\n${output}${errors}")
endif()
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the run directory changed:\nbefore: ${before}\nafter: ${after}")
endif()
file(REMOVE_RECURSE "${SCRATCH}" "${runtime_dir}")
message(STATUS "exit status 5, run directory unchanged: ${errors}")
