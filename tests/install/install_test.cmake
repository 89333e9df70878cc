# Installs the built project into a temporary prefix, moves the prefix
# elsewhere (nothing may depend on where it was installed), and builds and
# runs hosts against it: one through find_package(VantrelGE), one through
# pkg-config, one that loads the installed bridge by its full path at run
# time, and the installed command-line host.
#   cmake -DBUILD_DIR=<build tree> -DWORK=<scratch folder> -DCONSUMER=<consumer sources>
#         -DLIBDIR=<CMAKE_INSTALL_LIBDIR> -DBINDIR=<CMAKE_INSTALL_BINDIR>
#         -DGENERATOR=<generator> -DC_COMPILER=<cc> -DDYNAMIC_HOST=<dynamic_host>
#         [-DSANITIZERS=<list>]
#         -P install_test.cmake

function(run)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY;OUTPUT" "COMMAND" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${WORK})
  endif()
  execute_process(COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(JOIN ARG_COMMAND " " command)
    message(FATAL_ERROR "${command}: exit ${result}\n${output}")
  endif()
  if(ARG_OUTPUT)
    set(${ARG_OUTPUT} "${output}" PARENT_SCOPE)
  endif()
endfunction()

set(sanitizer_flags "")
if(SANITIZERS)
  set(sanitizer_flags -fsanitize=${SANITIZERS} -fno-omit-frame-pointer)
endif()
list(JOIN sanitizer_flags " " sanitizer_flag_text)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/elsewhere)
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/installed)
file(RENAME ${WORK}/installed ${WORK}/moved)
set(prefix ${WORK}/moved)
set(libdir ${prefix}/${LIBDIR})

# A host built with the CMake package.
run(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/consumer -G ${GENERATOR}
            -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
            -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS=${sanitizer_flag_text}"
            "-DCMAKE_EXE_LINKER_FLAGS=${sanitizer_flag_text}")
run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/consumer)
run(COMMAND ${WORK}/consumer/installed_host ${libdir} WORKING_DIRECTORY ${WORK}/elsewhere)

# A host built with pkg-config's flags; the run path is the host's choice.
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
run(COMMAND pkg-config --cflags --libs vantrel_ge OUTPUT pkg_flags)
separate_arguments(pkg_flags UNIX_COMMAND "${pkg_flags}")
run(COMMAND ${C_COMPILER} ${sanitizer_flags} ${CONSUMER}/installed_host.c ${pkg_flags} -ldl
            -Wl,-rpath,${libdir} -o ${WORK}/pkg_config_host)
run(COMMAND ${WORK}/pkg_config_host ${libdir} WORKING_DIRECTORY ${WORK}/elsewhere)

# A host that loads the installed bridge at run time by its full path.
run(COMMAND ${DYNAMIC_HOST} ${libdir}/libvantrel_ge.so WORKING_DIRECTORY ${WORK}/elsewhere)

# The installed command-line host finds the bridge from its own folder.
file(WRITE ${WORK}/sum.gss "print 2+3;\n")
run(COMMAND ${prefix}/${BINDIR}/vantrel ${WORK}/sum.gss WORKING_DIRECTORY ${WORK}/elsewhere
    OUTPUT cli_output)
if(NOT cli_output MATCHES "^ *5\\.00000000")
  message(FATAL_ERROR "vantrel ${WORK}/sum.gss printed \"${cli_output}\"")
endif()
message(STATUS "installed into ${prefix}: every host and the command-line host ran")
