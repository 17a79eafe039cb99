# libdivsufsort for a cross build (Windows with MinGW): Debian packages it for the build
# machine only, so its Debian source package is fetched into the build folder, once
# (cmake/DebianSource.cmake), and its four C files are built into a static library,
# varnhold_divsufsort.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)

set(VARNHOLD_DIVSUFSORT_SOURCE "" CACHE PATH
    "libdivsufsort's sources (Debian: apt-get source libdivsufsort); empty: fetched into the build folder")

function(varnhold_build_divsufsort source)
    # The two generated headers, as its own build makes them for a static library.
    set(generated ${CMAKE_BINARY_DIR}/divsufsort-include)
    file(STRINGS ${source}/VERSION PROJECT_VERSION_FULL LIMIT_COUNT 1)
    set(INCFILE "#include <inttypes.h>")
    set(DIVSUFSORT_IMPORT "")
    set(DIVSUFSORT_EXPORT "")
    set(W64BIT "")
    set(SAUCHAR_TYPE uint8_t)
    set(SAINT32_TYPE int32_t)
    set(SAINDEX_TYPE int32_t)
    set(SAINT_PRId PRId32)
    set(SAINDEX_PRId PRId32)
    configure_file(${source}/include/divsufsort.h.cmake ${generated}/divsufsort.h @ONLY)
    foreach(header INTTYPES_H STDDEF_H STDINT_H STDLIB_H STRING_H MEMORY_H SYS_TYPES_H)
        set(HAVE_${header} 1)
    endforeach()
    set(INLINE inline)
    configure_file(${source}/include/config.h.cmake ${generated}/config.h)

    add_library(varnhold_divsufsort STATIC ${source}/lib/divsufsort.c ${source}/lib/sssort.c
                                           ${source}/lib/trsort.c ${source}/lib/utils.c)
    target_include_directories(varnhold_divsufsort SYSTEM PUBLIC ${generated}
                               PRIVATE ${source}/include)
    target_compile_definitions(varnhold_divsufsort PRIVATE HAVE_CONFIG_H=1)
    # Its code is not held to this project's warnings.
    set_target_properties(varnhold_divsufsort PROPERTIES COMPILE_OPTIONS "-w")
endfunction()

if(VARNHOLD_DIVSUFSORT_SOURCE)
    set(VARNHOLD_DIVSUFSORT_FOUND ${VARNHOLD_DIVSUFSORT_SOURCE})
else()
    varnhold_fetch_debian_source(libdivsufsort ${CMAKE_BINARY_DIR}/divsufsort-source lib/divsufsort.c
                                 VARNHOLD_DIVSUFSORT_FOUND)
endif()
varnhold_build_divsufsort(${VARNHOLD_DIVSUFSORT_FOUND})
