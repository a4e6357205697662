# The run directory target and the SDK.
#
# run_directory builds what a contest needs in build/arena/ (the programs, the pilots listed in
# the global property QUARN_ARENA_TARGETS, the media set) and everything else the install rules
# below take from the build tree (the Python bridge), none of the tests; ./run.sh builds it, so
# `cmake --install` works right after it.
#
# build/sdk/build-tree/ holds a package for pilots built against this build tree:
#   cmake -S my_pilot -B my_pilot/build -DQuarnPilot_DIR=<build>/sdk/build-tree
#
# The install rules, for `cmake --install <build> --prefix <P>`:
#   <P>/include/quarn/quarn_ai.h              the pilot header
#   <P>/lib/cmake/QuarnPilot/                 find_package(QuarnPilot) -> quarn_add_pilot()
#   <P>/share/quarn/template/                 the template pilot and its CMakeLists.txt
#   <P>/share/doc/quarn/                      the pilot author's guide
#   <P>/bin/quarn-new-pilot                   copies the template into a new folder
#   <P>/bin/quarn-read-replay                 prints what a replay file holds (Python 3)
#   <P>/lib/quarn/arena/                      the programs, shipped pilots, media, config
#   <P>/lib/quarn/python/                     python_pilot.so and its template python_pilot.py
# The run directory is where a contest runs: copy it somewhere writable to run one.
add_custom_target(run_directory)
foreach(target quarn_lander quarn_lander_headless quarn_batch quarn_pilot_host quarn_replay media_set
               pilot_python)
  if(TARGET ${target})
    add_dependencies(run_directory ${target})
  endif()
endforeach()
get_property(arena_targets GLOBAL PROPERTY QUARN_ARENA_TARGETS)
if(arena_targets)
  add_dependencies(run_directory ${arena_targets})
endif()

file(WRITE "${PROJECT_BINARY_DIR}/sdk/build-tree/QuarnPilotConfig.cmake"
  "# find_package(QuarnPilot) against the build tree ${PROJECT_BINARY_DIR}\n"
  "set(QUARN_PLUGIN_API_DIR \"${PROJECT_SOURCE_DIR}/plugin_api\")\n"
  "set(QUARN_RUN_DIR \"${QUARN_ARENA_DIR}\")\n"
  "include(\"${PROJECT_SOURCE_DIR}/cmake/QuarnPilot.cmake\")\n")

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUARN_INSTALL_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/quarn")
set(QUARN_INSTALL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/QuarnPilot")
set(QUARN_INSTALL_RUN_DIR "${CMAKE_INSTALL_LIBDIR}/quarn/arena")
set(QUARN_INSTALL_TEMPLATE_DIR "${CMAKE_INSTALL_DATADIR}/quarn/template")

install(FILES "${PROJECT_SOURCE_DIR}/plugin_api/quarn_ai.h" DESTINATION "${QUARN_INSTALL_INCLUDE_DIR}")

configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/QuarnPilotConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/sdk/QuarnPilotConfig.cmake"
  INSTALL_DESTINATION "${QUARN_INSTALL_CMAKE_DIR}"
  PATH_VARS QUARN_INSTALL_INCLUDE_DIR QUARN_INSTALL_RUN_DIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/sdk/QuarnPilotConfigVersion.cmake"
  VERSION 1.0 COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/sdk/QuarnPilotConfig.cmake"
              "${PROJECT_BINARY_DIR}/sdk/QuarnPilotConfigVersion.cmake"
              "${PROJECT_SOURCE_DIR}/cmake/QuarnPilot.cmake"
        DESTINATION "${QUARN_INSTALL_CMAKE_DIR}")

install(FILES "${PROJECT_SOURCE_DIR}/plugins/template/pilot.c"
              "${PROJECT_SOURCE_DIR}/plugins/template/CMakeLists.txt"
        DESTINATION "${QUARN_INSTALL_TEMPLATE_DIR}")
install(PROGRAMS "${PROJECT_SOURCE_DIR}/scripts/quarn-new-pilot" DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(PROGRAMS "${PROJECT_SOURCE_DIR}/scripts/read_replay.py" DESTINATION "${CMAKE_INSTALL_BINDIR}"
        RENAME quarn-read-replay)
# The guide's folder is named after the kit (quarn), not after the CMake project.
if(EXISTS "${PROJECT_SOURCE_DIR}/docs")
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quarn")
endif()

# The run directory.
foreach(program quarn_lander quarn_lander_headless quarn_batch quarn_pilot_host quarn_replay)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION "${QUARN_INSTALL_RUN_DIR}")
  endif()
endforeach()
get_property(arena_targets GLOBAL PROPERTY QUARN_ARENA_TARGETS)
foreach(target IN LISTS arena_targets)
  install(TARGETS ${target} LIBRARY DESTINATION "${QUARN_INSTALL_RUN_DIR}")
endforeach()
foreach(file IN LISTS QUARN_MEDIA_FILES)
  get_filename_component(sub "${file}" DIRECTORY)
  install(FILES "${QUARN_ARENA_DIR}/${file}" DESTINATION "${QUARN_INSTALL_RUN_DIR}/${sub}")
endforeach()
if(TARGET pilot_python)
  install(TARGETS pilot_python LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/quarn/python")
  install(FILES "${PROJECT_SOURCE_DIR}/plugins/python/python_pilot.py"
          DESTINATION "${CMAKE_INSTALL_LIBDIR}/quarn/python")
endif()
install(FILES "${PROJECT_SOURCE_DIR}/app/arena/config.txt" "${PROJECT_SOURCE_DIR}/app/arena/map_list.txt"
        DESTINATION "${QUARN_INSTALL_RUN_DIR}")

# The Python module quarn (python/), beside the SDK:
#   <P>/lib/quarn/python/quarn/               PYTHONPATH=<P>/lib/quarn/python
#   <P>/share/quarn/examples/train_pilot.py   the training example
#   <P>/share/quarn/learned_pilot/            the learned pilot's sources (learned_pilot.c,
#                                             learned_policy.h/.c) to build with the SDK
if(TARGET quarn_python)
  install(TARGETS quarn_python LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/quarn/python/quarn")
  install(FILES "${PROJECT_SOURCE_DIR}/python/quarn/__init__.py"
                "${PROJECT_SOURCE_DIR}/python/quarn/spaces.py"
          DESTINATION "${CMAKE_INSTALL_LIBDIR}/quarn/python/quarn")
  install(PROGRAMS "${PROJECT_SOURCE_DIR}/python/examples/train_pilot.py"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/quarn/examples")
endif()
install(FILES "${PROJECT_SOURCE_DIR}/plugins/learned_pilot.c"
              "${PROJECT_SOURCE_DIR}/plugins/learned_policy.h"
              "${PROJECT_SOURCE_DIR}/plugins/learned_policy.c"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/quarn/learned_pilot")
if(TARGET pilot_learned)
  install(TARGETS pilot_learned LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/quarn/pilots")
endif()
