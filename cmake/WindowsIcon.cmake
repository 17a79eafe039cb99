# The program's icon as a Windows resource, made at build time from ui/icons/varnhold.xpm, so
# Explorer shows it on the .exe files and the window takes it as its class icon.
enable_language(RC)
find_program(PYTHON3 python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(VARNHOLD_ICO ${CMAKE_BINARY_DIR}/resources/varnhold.ico)
set(VARNHOLD_RC ${CMAKE_BINARY_DIR}/resources/varnhold.rc)
add_custom_command(
    OUTPUT ${VARNHOLD_ICO}
    COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tools/xpm-to-ico.py
            ${CMAKE_SOURCE_DIR}/ui/icons/varnhold.xpm ${VARNHOLD_ICO}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/xpm-to-ico.py ${CMAKE_SOURCE_DIR}/ui/icons/varnhold.xpm
    VERBATIM)
add_custom_target(varnhold_icon DEPENDS ${VARNHOLD_ICO})
file(WRITE ${VARNHOLD_RC} "IDI_ICON1 ICON \"${VARNHOLD_ICO}\"\n")

function(varnhold_windows_icon target)
    target_sources(${target} PRIVATE ${VARNHOLD_RC})
    add_dependencies(${target} varnhold_icon)
endfunction()
