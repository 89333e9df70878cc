# vantrel_read_exports(<header> <names-var> <decorated-var>)
#
# Reads the operations a public header declares with GE_API(type) and gives
# their names, and the same names as a 32-bit Windows linker sees __stdcall
# functions: with "@" and the bytes of their arguments (8 for a double, a
# record passed by value its 32-bit size, 4 for everything else).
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
        if(parameter MATCHES "\\*")
          math(EXPR bytes "${bytes} + 4")
        elseif(parameter MATCHES "double")
          math(EXPR bytes "${bytes} + 8")
        elseif(parameter MATCHES "Mat2DStruct|StrStruct")
          math(EXPR bytes "${bytes} + 96")
        elseif(parameter MATCHES "StringStruct")
          math(EXPR bytes "${bytes} + 88")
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

# vantrel_read_overload_exports(<gcc-var> <def-lines-var>)
#
# The overloaded entry points of cmake/overload_exports.cmake: their names as
# this toolchain decorates them, and the lines of a Windows .def that export
# each under that name and under the Microsoft compiler's name for this
# target's pointer size.
function(vantrel_read_overload_exports gcc_var def_var)
  include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/overload_exports.cmake)
  set(gcc "")
  set(def "")
  foreach(entry IN LISTS VANTREL_OVERLOAD_EXPORTS)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 1 name)
    list(GET fields 2 bytes)
    list(APPEND gcc ${name})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      list(GET fields 3 msvc)
      list(APPEND def "${name}@${bytes}" "\"${msvc}\"=${name}@${bytes}")
    else()
      list(GET fields 4 msvc)
      list(APPEND def "${name}" "\"${msvc}\"=${name}")
    endif()
  endforeach()
  set(${gcc_var} ${gcc} PARENT_SCOPE)
  set(${def_var} ${def} PARENT_SCOPE)
endfunction()
