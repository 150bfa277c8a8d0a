# Installs the build into an empty temporary prefix and checks what a desktop needs to start the client from a
# "skyloom:" link: the binary, the icon, and the desktop file's Exec and MimeType lines.
# Run with -DBUILD_DIR=<build folder> -DPREFIX=<temporary prefix>.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed (${result}):\n${output}")
endif()

foreach(file bin/skyloom share/applications/skyloom.desktop share/icons/hicolor/scalable/apps/skyloom.svg)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# Read whole: a list of lines would turn the MimeType line's ";" into a separator.
file(READ "${PREFIX}/share/applications/skyloom.desktop" desktop)
if(NOT desktop MATCHES "\nExec=skyloom %u\n")
    message(FATAL_ERROR "the desktop file must start the client with the URL:\n${desktop}")
endif()
if(NOT desktop MATCHES "\nMimeType=x-scheme-handler/skyloom;\n")
    message(FATAL_ERROR "the desktop file must declare the skyloom URL scheme:\n${desktop}")
endif()
string(REGEX MATCHALL "\nExec=[^\n]*" exec_lines "${desktop}")
list(LENGTH exec_lines exec_count)
if(NOT exec_count EQUAL 1)
    message(FATAL_ERROR "the desktop file must have one Exec line:\n${desktop}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
