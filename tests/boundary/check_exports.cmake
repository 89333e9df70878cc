# Compares the export table of a Windows DLL with the operations the public
# header declares: nothing missing, nothing extra.
#   cmake -DOBJDUMP=<objdump> -DDLL=<dll> -DHEADER=<header> -DEXPORTS_MODULE=<exports.cmake>
#         -P check_exports.cmake
include(${EXPORTS_MODULE})
vantrel_read_exports(${HEADER} expected decorated)
# The overloads: each under this toolchain's name and the Microsoft one.
set(CMAKE_SIZEOF_VOID_P ${POINTER_SIZE})
vantrel_read_overload_exports(overload_names overload_def_lines)
foreach(line IN LISTS overload_def_lines)
  string(REGEX REPLACE "=.*$" "" line "${line}")
  string(REPLACE "\"" "" line "${line}")
  string(REGEX REPLACE "^(_Z[A-Za-z0-9_]+)@[0-9]+$" "\\1" line "${line}")
  list(APPEND expected "${line}")
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()
# The names stand in the "[Ordinal/Name Pointer] Table", one "[   n] name" a
# line, up to the next empty line.
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(exported "")
set(in_table FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_table TRUE)
  elseif(in_table AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  elseif(in_table)
    break()
  endif()
endforeach()

list(SORT expected)
list(SORT exported)
set(missing ${expected})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${expected})
list(LENGTH expected count)
if(missing OR extra OR count EQUAL 0)
  message(FATAL_ERROR "export table of ${DLL} differs from ${HEADER}\n"
                      "missing: ${missing}\nextra: ${extra}")
endif()
message(STATUS "${count} exports, all under their plain or decorated names")
