# Writes the harness build id into OUTPUT as `#define QUARN_BUILD_ID "..."`, rewriting the file
# only when the id changed. Run at every build (cmake -DSOURCE_DIR=... -DOUTPUT=... -P).
#
# The id is the commit of SOURCE_DIR; when the tree holds changes not committed (tracked files
# changed, or files not yet added), "+" and the first 12 hex digits of a SHA-256 over those
# changes follow, so that two different uncommitted trees never share an id.
set(id "unknown")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse HEAD
                  OUTPUT_VARIABLE commit RESULT_VARIABLE failed ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed AND commit)
    set(id "${commit}")
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" diff HEAD --binary
                    OUTPUT_VARIABLE changes ERROR_QUIET)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" ls-files --others --exclude-standard
                    OUTPUT_VARIABLE untracked ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(untracked)
      string(REPLACE "\n" ";" untracked_files "${untracked}")
      foreach(f IN LISTS untracked_files)
        if(EXISTS "${SOURCE_DIR}/${f}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${f}")
          file(SHA256 "${SOURCE_DIR}/${f}" file_hash)
          string(APPEND changes "\nuntracked ${f} ${file_hash}")
        endif()
      endforeach()
    endif()
    if(NOT changes STREQUAL "")
      string(SHA256 changes_hash "${changes}")
      string(SUBSTRING "${changes_hash}" 0 12 changes_hash)
      set(id "${commit}+${changes_hash}")
    endif()
  endif()
endif()

set(content "#define QUARN_BUILD_ID \"${id}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
