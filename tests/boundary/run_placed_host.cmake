# Runs the dynamic host the way a host program meets the library in the field:
# the host program in a folder of its own, the libraries copied into another
# folder off every search path, the current directory a third, and the
# library loaded by its full path.
#   cmake -DHOST=<program> -DLIBRARIES=<files;...> -DROOT=<empty folder to use>
#         [-DEMULATOR=<wine>] [-DWITHOUT_ENGINE=<text the load report holds>]
#         -P run_placed_host.cmake
# With WITHOUT_ENGINE, the host checks the failures of a bridge that finds no
# usable engine beside it.
file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${ROOT}/host ${ROOT}/libraries ${ROOT}/elsewhere)
file(COPY ${HOST} DESTINATION ${ROOT}/host)
file(COPY ${LIBRARIES} DESTINATION ${ROOT}/libraries)
list(GET LIBRARIES 0 bridge)
get_filename_component(host_name ${HOST} NAME)
get_filename_component(bridge_name ${bridge} NAME)
set(bridge_path ${ROOT}/libraries/${bridge_name})
if(EMULATOR)
  # Wine maps the root of the file system to drive Z:.
  string(REPLACE "/" "\\" bridge_path "Z:${bridge_path}")
endif()

set(host_args "")
if(DEFINED WITHOUT_ENGINE)
  set(host_args --without-engine "${WITHOUT_ENGINE}")
endif()
execute_process(COMMAND ${EMULATOR} ${ROOT}/host/${host_name} ${bridge_path} ${host_args}
                WORKING_DIRECTORY ${ROOT}/elsewhere
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${host_name} ${bridge_path} ${host_args}: exit ${result}")
endif()
