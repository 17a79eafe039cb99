# libspng for a cross build (Windows with MinGW): Debian packages it for the build machine only,
# so its Debian source package is fetched into the build folder, once
# (cmake/DebianSource.cmake), and its one C file is built into a static library,
# varnhold_spng, over MinGW's zlib.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)

set(VARNHOLD_SPNG_SOURCE "" CACHE PATH
    "libspng's sources (Debian: apt-get source libspng); empty: fetched into the build folder")
if(VARNHOLD_SPNG_SOURCE)
    set(VARNHOLD_SPNG_FOUND ${VARNHOLD_SPNG_SOURCE})
else()
    varnhold_fetch_debian_source(libspng ${CMAKE_BINARY_DIR}/spng-source spng/spng.c
                                 VARNHOLD_SPNG_FOUND)
endif()

find_package(ZLIB REQUIRED)
add_library(varnhold_spng STATIC ${VARNHOLD_SPNG_FOUND}/spng/spng.c)
target_include_directories(varnhold_spng SYSTEM PUBLIC ${VARNHOLD_SPNG_FOUND}/spng)
# A static library: its header then declares no DLL imports.
target_compile_definitions(varnhold_spng PUBLIC SPNG_STATIC)
target_link_libraries(varnhold_spng PUBLIC ZLIB::ZLIB)
# Its code is not held to this project's warnings.
set_target_properties(varnhold_spng PROPERTIES COMPILE_OPTIONS "-w")
