# Checks that a shared library does not name a library it must not depend on
# when it is loaded: the NEEDED entries of an ELF file, the "DLL Name" entries
# of a PE file's import table, as objdump -p prints them.
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<file> -DFORBIDDEN=<file name of the library>
#         -P check_imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(imports "")
foreach(line IN LISTS lines)
  # One pattern at a time: a second MATCHES in the same if() would reset
  # CMAKE_MATCH_1.
  foreach(pattern "^[ \t]*NEEDED[ \t]+(.+)$" "^[ \t]*DLL Name: (.+)$")
    if(line MATCHES "${pattern}")
      string(STRIP "${CMAKE_MATCH_1}" name)
      list(APPEND imports "${name}")
    endif()
  endforeach()
endforeach()
# A library that imports nothing at all was not read right.
if(NOT imports)
  message(FATAL_ERROR "no imports found in ${LIBRARY}:\n${dump}")
endif()
string(TOLOWER "${FORBIDDEN}" forbidden)
foreach(name IN LISTS imports)
  string(TOLOWER "${name}" lower)
  if(lower STREQUAL forbidden)
    message(FATAL_ERROR "${LIBRARY} imports ${name} by name when it is loaded")
  endif()
endforeach()
message(STATUS "${LIBRARY} imports ${imports}; not ${FORBIDDEN}")
