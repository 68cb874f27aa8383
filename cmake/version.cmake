# Writes the program's version, as `git describe` gives it, into a header the resource script
# includes. Run at every build (cmake -P), so a new commit or tag changes the version without a new
# configure; the header is rewritten only when its text changes, so nothing rebuilds for nothing.
#   -DSOURCE_DIR=<checkout> -DOUT=<header> -DFALLBACK=<major.minor>
execute_process(COMMAND git describe --tags --match "v[0-9]*" --dirty
                WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE described RESULT_VARIABLE failed
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(commits 0)
if(NOT failed AND described MATCHES "^v([0-9]+)\\.([0-9]+)(\\.([0-9]+))?(-([0-9]+)-g[0-9a-f]+)?(-dirty)?$")
  set(major ${CMAKE_MATCH_1})
  set(minor ${CMAKE_MATCH_2})
  set(patch 0)
  if(CMAKE_MATCH_4)
    set(patch ${CMAKE_MATCH_4})
  endif()
  if(CMAKE_MATCH_6)
    set(commits ${CMAKE_MATCH_6})
  endif()
  string(REGEX REPLACE "^v" "" text "${described}")
else()
  # No release tag in this clone: the version the project names, and the commit it was built from.
  string(REPLACE "." ";" parts "${FALLBACK}")
  list(GET parts 0 major)
  list(GET parts 1 minor)
  set(patch 0)
  execute_process(COMMAND git describe --always --dirty WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(commit)
    set(text "${major}.${minor}-g${commit}")
  else()
    set(text "${major}.${minor}")
  endif()
endif()
set(content "// Made by cmake/version.cmake from git describe; not kept in the repository.
#pragma once
#define TARNWICK_VERSION_TEXT \"${text}\"
#define TARNWICK_VERSION_NUMBERS ${major}, ${minor}, ${patch}, ${commits}
")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUT}" "${content}")
endif()
get_filename_component(dir "${OUT}" DIRECTORY)
file(WRITE "${dir}/version.txt.new" "${text}\n")
file(COPY_FILE "${dir}/version.txt.new" "${dir}/version.txt" ONLY_IF_DIFFERENT)
file(REMOVE "${dir}/version.txt.new")
