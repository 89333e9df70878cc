# vantrel_read_exports(<header> <names-var> <decorated-var>)
#
# Reads the operations a public header declares with GE_API(type) and gives
# their names, and the same names as a 32-bit Windows linker sees __stdcall
# functions: with "@" and the bytes of their arguments (8 for a double, 4 for
# everything else).
function(vantrel_read_exports header names_var decorated_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  string(REGEX MATCHALL
         "GE_API\\([^)]*\\)[ \t\r\n]*[A-Za-z_][A-Za-z0-9_]*[ \t]*\\([^)]*\\)"
         declarations "${text}")
  set(names "")
  set(decorated "")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "^GE_API\\([^)]*\\)[ \t\r\n]*([A-Za-z_][A-Za-z0-9_]*).*$" "\\1"
           name "${declaration}")
    string(REGEX REPLACE "^.*\\(([^)]*)\\)$" "\\1" parameters "${declaration}")
    string(STRIP "${parameters}" parameters)
    set(bytes 0)
    if(NOT parameters STREQUAL "void" AND NOT parameters STREQUAL "")
      string(REPLACE "," ";" parameter_list "${parameters}")
      foreach(parameter IN LISTS parameter_list)
        if(parameter MATCHES "double" AND NOT parameter MATCHES "\\*")
          math(EXPR bytes "${bytes} + 8")
        else()
          math(EXPR bytes "${bytes} + 4")
        endif()
      endforeach()
    endif()
    list(APPEND names ${name})
    list(APPEND decorated "${name}@${bytes}")
  endforeach()
  set(${names_var} ${names} PARENT_SCOPE)
  set(${decorated_var} ${decorated} PARENT_SCOPE)
endfunction()
