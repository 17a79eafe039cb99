# The programs' Windows resources, compiled into each .exe:
# - the icon, made at build time from ui/icons/varnhold.xpm, so Explorer shows it on the .exe
#   files and the window takes it as its class icon;
# - the manifest (dist/windows/varnhold.manifest) as resource 1 of type RT_MANIFEST (24), the
#   one Windows reads as a program starts.
enable_language(RC)
find_program(PYTHON3 python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(VARNHOLD_ICO ${CMAKE_BINARY_DIR}/resources/varnhold.ico)
set(VARNHOLD_RC ${CMAKE_BINARY_DIR}/resources/varnhold.rc)
set(VARNHOLD_MANIFEST ${CMAKE_SOURCE_DIR}/dist/windows/varnhold.manifest)
add_custom_command(
    OUTPUT ${VARNHOLD_ICO}
    COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tools/xpm-to-ico.py
            ${CMAKE_SOURCE_DIR}/ui/icons/varnhold.xpm ${VARNHOLD_ICO}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/xpm-to-ico.py ${CMAKE_SOURCE_DIR}/ui/icons/varnhold.xpm
    VERBATIM)
add_custom_target(varnhold_icon DEPENDS ${VARNHOLD_ICO})
file(WRITE ${VARNHOLD_RC} "IDI_ICON1 ICON \"${VARNHOLD_ICO}\"\n1 24 \"${VARNHOLD_MANIFEST}\"\n")

function(varnhold_windows_resources target)
    target_sources(${target} PRIVATE ${VARNHOLD_RC})
    # A changed manifest makes the resource again.
    set_source_files_properties(${VARNHOLD_RC} TARGET_DIRECTORY ${target}
                                PROPERTIES OBJECT_DEPENDS ${VARNHOLD_MANIFEST})
    add_dependencies(${target} varnhold_icon)
endfunction()
