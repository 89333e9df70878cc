# vantrel_stdcall_exports(<shared-library-target> <def-file>)
#
# Gives a DLL exactly the exports listed in <def-file>, under their plain names.
# The .def lists the names as the i686 linker sees them: __stdcall functions
# with their @n suffix (bytes of arguments), e.g. "br_add@8"; __cdecl ones bare.
#
#  i686:   the DLL is linked with the .def and --kill-at, so its export table
#          holds "br_add", not "br_add@8".  The import library that ld writes
#          with --kill-at names its symbols without @n, which callers compiled
#          against the __stdcall prototypes cannot link to (_imp__br_add@8 is
#          undefined), so it is rewritten after the link by dlltool --kill-at
#          from the same .def: symbols _br_add@8 / __imp__br_add@8, imported by
#          the name "br_add".
#  x86_64: no decoration exists; the .def is used with the @n suffixes removed.
#  other:  nothing (symbol visibility does the job).
function(vantrel_stdcall_exports target def)
  if(NOT WIN32)
    return()
  endif()
  get_filename_component(def "${def}" ABSOLUTE)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_sources(${target} PRIVATE "${def}")
    target_link_options(${target} PRIVATE "-Wl,--kill-at")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${CMAKE_DLLTOOL}" --kill-at --input-def "${def}"
              --dllname "$<TARGET_FILE_NAME:${target}>"
              --output-lib "$<TARGET_LINKER_FILE:${target}>"
      COMMENT "Import library of ${target} with plain export names"
      VERBATIM)
  else()
    file(READ "${def}" content)
    # "name@8" -> "name"; an ordinal (" @3") stands after a blank and is kept.
    string(REGEX REPLACE "([A-Za-z0-9_?$])@[0-9]+" "\\1" content "${content}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}-exports.def")
    file(CONFIGURE OUTPUT "${out}" CONTENT "${content}" @ONLY)
    target_sources(${target} PRIVATE "${out}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${def}")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${def}")
endfunction()
