# varnhold_pkg_config_library(NAME MODULE): the library NAME links, found through pkg-config's
# MODULE from Debian's package, unless a cross build has already made NAME from its sources
# (cmake/CrossDependencies.cmake).
function(varnhold_pkg_config_library name module)
    if(TARGET ${name})
        return()
    endif()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${name}_found REQUIRED IMPORTED_TARGET ${module})
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE PkgConfig::${name}_found)
endfunction()
