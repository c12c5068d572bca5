# The build's identity, which recordings name: the commit the sources are, as the first 12 hex
# digits of its name, the same from a checkout of the commit and from an export of it (git
# archive, which fills in share/source-commit); with "-dirty" when a checkout's files differ
# from the commit, and "unknown" when nothing tells.
#
# Included: korvanex_build_identity(SOURCE_DIR VARIABLE). As a script, it prints the identity:
#   cmake -DSOURCE=DIR -P build_identity.cmake

function(korvanex_build_identity source variable)
  set(identity unknown)
  file(REAL_PATH "${source}" source)
  # Only the sources' own checkout: an export unpacked inside another one is not that one's.
  execute_process(COMMAND git rev-parse --show-toplevel WORKING_DIRECTORY "${source}"
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND NOT top STREQUAL "")
    file(REAL_PATH "${top}" top)
  endif()
  if(status EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND git describe --always --dirty --abbrev=40 --exclude=*
      WORKING_DIRECTORY "${source}" OUTPUT_VARIABLE described
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND described MATCHES "^([0-9a-f]+)(-dirty)?$")
      string(SUBSTRING "${CMAKE_MATCH_1}" 0 12 identity)
      string(APPEND identity "${CMAKE_MATCH_2}")
    endif()
  elseif(EXISTS "${source}/share/source-commit")
    file(STRINGS "${source}/share/source-commit" exported REGEX "^[0-9a-f]+ [0-9]+$" LIMIT_COUNT 1)
    if(exported MATCHES "^([0-9a-f]+) ")
      string(SUBSTRING "${CMAKE_MATCH_1}" 0 12 identity)
    endif()
  endif()
  set(${variable} "${identity}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  korvanex_build_identity("${SOURCE}" identity)
  message(NOTICE "${identity}")
endif()
