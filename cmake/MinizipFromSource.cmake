# minizip for a cross build (Windows with MinGW): Debian packages it for the build machine only,
# so its Debian source package is fetched into the build folder, once
# (cmake/DebianSource.cmake), and the two C files that write archives are built into a static
# library, varnhold_minizip, over MinGW's zlib.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)

set(VARNHOLD_MINIZIP_SOURCE "" CACHE PATH
    "minizip's sources (Debian: apt-get source minizip); empty: fetched into the build folder")
if(VARNHOLD_MINIZIP_SOURCE)
    set(VARNHOLD_MINIZIP_FOUND ${VARNHOLD_MINIZIP_SOURCE})
else()
    varnhold_fetch_debian_source(minizip ${CMAKE_BINARY_DIR}/minizip-source zip.c
                                 VARNHOLD_MINIZIP_FOUND)
endif()

find_package(ZLIB REQUIRED)
add_library(varnhold_minizip STATIC ${VARNHOLD_MINIZIP_FOUND}/zip.c ${VARNHOLD_MINIZIP_FOUND}/ioapi.c)
target_include_directories(varnhold_minizip SYSTEM PUBLIC ${VARNHOLD_MINIZIP_FOUND})
# No encryption: archives here are never protected by a password.
target_compile_definitions(varnhold_minizip PRIVATE NOCRYPT NOUNCRYPT)
target_link_libraries(varnhold_minizip PUBLIC ZLIB::ZLIB)
# Its code is not held to this project's warnings.
set_target_properties(varnhold_minizip PROPERTIES COMPILE_OPTIONS "-w")
