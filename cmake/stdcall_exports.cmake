# vantrel_stdcall_exports(<shared-library-target> <def-file>)
#
# Gives a DLL exactly the exports listed in <def-file>, under their plain names.
# The .def lists the names as the i686 linker sees them: __stdcall functions
# with their @n suffix (bytes of arguments), e.g. "br_add@8"; __cdecl ones bare.
# A line "alias=br_add@8" exports the same function once more under "alias",
# which is kept exactly as written.
#
#  i686:   the DLL is linked with a .def of "br_add=br_add@8" lines, so its
#          export table holds "br_add", not "br_add@8" (--kill-at would do the
#          same but cuts every name at its first "@", aliases too).  The import
#          library ld writes names its symbols without @n, which callers
#          compiled against the __stdcall prototypes cannot link to
#          (_imp__br_add@8 is undefined), so it is rewritten after the link by
#          dlltool --kill-at from the .def without its aliases: symbols
#          _br_add@8 / __imp__br_add@8, imported by the name "br_add".
#  x86_64: no decoration exists; the .def is used with the @n suffixes removed.
#  other:  nothing (symbol visibility does the job).
# vantrel_write_if_changed(<path> <content>)
#
# Writes content to path byte for byte (no variable references are replaced:
# decorated names hold "@"), touching the file only when it changes.
function(vantrel_write_if_changed path content)
  file(WRITE "${path}.new" "${content}")
  file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${path}.new")
endfunction()

function(vantrel_stdcall_exports target def)
  if(NOT WIN32)
    return()
  endif()
  get_filename_component(def "${def}" ABSOLUTE)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    file(READ "${def}" content)
    # "  br_add@8" -> "  br_add=br_add@8"; alias lines stay as they are.
    string(REGEX REPLACE "\n  ([A-Za-z0-9_?$]+)@([0-9]+)" "\n  \\1=\\1@\\2" link_content "${content}")
    string(REGEX REPLACE "\n  [^\n=]+=[^\n]*" "" import_content "${content}")
    set(link_def "${CMAKE_CURRENT_BINARY_DIR}/${target}-link.def")
    set(import_def "${CMAKE_CURRENT_BINARY_DIR}/${target}-import.def")
    vantrel_write_if_changed("${link_def}" "${link_content}")
    vantrel_write_if_changed("${import_def}" "${import_content}")
    target_sources(${target} PRIVATE "${link_def}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${CMAKE_DLLTOOL}" --kill-at --input-def "${import_def}"
              --dllname "$<TARGET_FILE_NAME:${target}>"
              --output-lib "$<TARGET_LINKER_FILE:${target}>"
      COMMENT "Import library of ${target} with plain export names"
      VERBATIM)
  else()
    file(READ "${def}" content)
    # "name@8" -> "name"; an ordinal (" @3") stands after a blank and is kept.
    string(REGEX REPLACE "([A-Za-z0-9_?$])@[0-9]+" "\\1" content "${content}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}-exports.def")
    vantrel_write_if_changed("${out}" "${content}")
    target_sources(${target} PRIVATE "${out}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${def}")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${def}")
endfunction()
