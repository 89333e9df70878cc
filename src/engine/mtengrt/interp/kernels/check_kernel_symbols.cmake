# Fails when an instruction-set kernel object defines an external symbol
# outside its own namespaces. Such a symbol (an inline function or template
# instantiation the linker keeps one copy of) could be the copy that the
# rest of the engine calls, and would then run AVX2 instructions on a
# baseline processor.
#   cmake -DNM=<nm> -DOBJECTS=<objects> -DNAMESPACES=<a|b> -DSTAMP=<file> -P ...
string(REPLACE "|" ";" NAMESPACES "${NAMESPACES}")
foreach(object ${OBJECTS})
  execute_process(COMMAND ${NM} --defined-only --extern-only -C ${object}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line ${lines})
    # "address type name": the name is what follows the type letter.
    if(NOT line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.*)$")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(owned FALSE)
    foreach(namespace ${NAMESPACES})
      string(FIND "${name}" "${namespace}::" at)
      if(NOT at EQUAL -1)
        set(owned TRUE)
      endif()
    endforeach()
    # Pointers to imported data (MinGW) or to the exception personality
    # routine, the type information of exceptions (MinGW emits it for
    # std::bad_alloc) and the i686 program-counter thunks hold no vector
    # instructions.
    if(name MATCHES "^\\.refptr\\." OR name MATCHES "^DW\\.ref\\." OR
       name MATCHES "^typeinfo (name )?for " OR name MATCHES "^__x86\\.get_pc_thunk")
      set(owned TRUE)
    endif()
    if(NOT owned)
      message(FATAL_ERROR "${object} defines '${name}' outside ${NAMESPACES}")
    endif()
  endforeach()
endforeach()
file(TOUCH ${STAMP})
