# The installed SDK on its own: install into a scratch prefix, start a pilot from the installed
# template with the installed quarn-new-pilot, build it outside the tree with nothing but the
# installed files (find_package(QuarnPilot) through CMAKE_PREFIX_PATH), and fly it, and the
# installed Python bridge with its template module, through the installed quarn_batch in a
# copy of the installed run directory.
#   -DBUILD=<build tree> -DSOURCE=<source tree> -DSCRATCH=<folder> -DC_COMPILER=<cc>
file(REMOVE_RECURSE "${SCRATCH}")
set(prefix "${SCRATCH}/prefix")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("installing" "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}")

# Nothing installed may point back into the source or the build tree.
file(GLOB_RECURSE package_files "${prefix}/lib/cmake/*" "${prefix}/share/quarn/*" "${prefix}/bin/*")
foreach(file IN LISTS package_files)
  file(READ "${file}" text)
  string(FIND "${text}" "${SOURCE}" at_source)
  string(FIND "${text}" "${BUILD}" at_build)
  if(NOT at_source EQUAL -1 OR NOT at_build EQUAL -1)
    message(FATAL_ERROR "${file} refers to the tree it was installed from")
  endif()
endforeach()
foreach(file include/quarn/quarn_ai.h lib/quarn/arena/quarn_lander lib/quarn/arena/autopilot.so
             lib/quarn/arena/fonts/candara.fon lib/quarn/arena/map_list.txt)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "${file} was not installed")
  endif()
endforeach()

file(MAKE_DIRECTORY "${SCRATCH}/work")
execute_process(COMMAND "${prefix}/bin/quarn-new-pilot" Outside WORKING_DIRECTORY "${SCRATCH}/work"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT EXISTS "${SCRATCH}/work/Outside/Outside.c")
  message(FATAL_ERROR "quarn-new-pilot failed:\n${out}")
endif()
run("configuring the new pilot" "${CMAKE_COMMAND}" -S "${SCRATCH}/work/Outside" -B "${SCRATCH}/work/build"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=-Wall -Wextra -Werror")
run("building the new pilot" "${CMAKE_COMMAND}" --build "${SCRATCH}/work/build")
if(NOT EXISTS "${SCRATCH}/work/build/Outside.so")
  message(FATAL_ERROR "no Outside.so was built:\n${out}")
endif()

# A copy of the installed run directory with the new pilot and the Python pair in it.
set(run "${SCRATCH}/run")
file(COPY "${prefix}/lib/quarn/arena/" DESTINATION "${run}")
file(COPY "${SCRATCH}/work/build/Outside.so" DESTINATION "${run}")
file(COPY "${prefix}/lib/quarn/python/python_pilot.so" "${prefix}/lib/quarn/python/python_pilot.py"
     DESTINATION "${run}")

# Each pilot alone on one map: the template lands below its start.
foreach(pilot Outside python_pilot)
  execute_process(COMMAND "${run}/quarn_batch" --dir "${run}" --pilots ${pilot}.so --seeds 3
                          --jobs 1 --report "${SCRATCH}/${pilot}.txt" --quiet
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "${pilot}\\.so +[^\n]* +1 +1 +0 +0 +0 ")
    message(FATAL_ERROR "${pilot}.so did not land through quarn_batch (status ${status}):\n${out}\n${err}")
  endif()
  # Refereed, every flight has a fresh host: nothing stays loaded, nothing is said of it.
  if(err MATCHES "stays loaded|fno-gnu-unique")
    message(FATAL_ERROR "what the batch runner said of ${pilot}.so:\n${err}")
  endif()
endforeach()
# Flown in one process, the bridge stays loaded on purpose (-z nodelete): it is told so, not
# given C++ advice.
execute_process(COMMAND "${run}/quarn_batch" --dir "${run}" --pilots python_pilot.so --seeds 3,4
                        --in-process --report "${SCRATCH}/python_in_process.txt" --quiet
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR err MATCHES "fno-gnu-unique" OR
   NOT err MATCHES "python_pilot.so: stays loaded from map to map because it was linked with -z nodelete")
  message(FATAL_ERROR "what the loader said of the Python bridge (status ${status}):\n${err}")
endif()
