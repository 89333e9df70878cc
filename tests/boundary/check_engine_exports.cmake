# Checks that the engine library exports its own functions only (names
# beginning GAUSS_ or MTENGRT_): anything else, such as a template the
# standard library's headers instantiated, is bound by symbol lookup at
# every load.
#   cmake -DNM=<nm> -DLIBRARY=<file> -P check_engine_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE dump
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} -D --defined-only ${LIBRARY} failed")
endif()
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(own 0)
set(foreign "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>[@version]"; the version nodes are type A.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^@ ]+)")
    # Kept before the next MATCHES, which resets the matches.
    set(type "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(type STREQUAL "A")
      continue()
    endif()
    if(name MATCHES "^(GAUSS_|MTENGRT_)")
      math(EXPR own "${own} + 1")
    else()
      list(APPEND foreign "${name}")
    endif()
  endif()
endforeach()
# An engine without its entry points was not read right.
if(own EQUAL 0 OR NOT dump MATCHES " GAUSS_Initialize")
  message(FATAL_ERROR "no engine functions found in ${LIBRARY}:\n${dump}")
endif()
if(foreign)
  list(JOIN foreign "\n  " shown)
  message(FATAL_ERROR "${LIBRARY} exports symbols that are not the engine's:\n  ${shown}")
endif()
message(STATUS "${LIBRARY} exports ${own} engine functions and nothing else")
