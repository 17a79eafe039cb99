# libsquish for a cross build (Windows with MinGW): Debian packages it for the build machine
# only, so its Debian source package is fetched into the build folder, once
# (cmake/DebianSource.cmake), and built into a static library, varnhold_squish. Only its
# decoding is called, but its one entry file reaches the encoders too.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)

set(VARNHOLD_SQUISH_SOURCE "" CACHE PATH
    "libsquish's sources (Debian: apt-get source libsquish); empty: fetched into the build folder")
if(VARNHOLD_SQUISH_SOURCE)
    set(VARNHOLD_SQUISH_FOUND ${VARNHOLD_SQUISH_SOURCE})
else()
    varnhold_fetch_debian_source(libsquish ${CMAKE_BINARY_DIR}/squish-source squish.cpp
                                 VARNHOLD_SQUISH_FOUND)
endif()

set(units alpha clusterfit colourblock colourfit colourset maths rangefit singlecolourfit squish)
list(TRANSFORM units PREPEND ${VARNHOLD_SQUISH_FOUND}/)
list(TRANSFORM units APPEND .cpp)
add_library(varnhold_squish STATIC ${units})
target_include_directories(varnhold_squish SYSTEM PUBLIC ${VARNHOLD_SQUISH_FOUND})
# Its code is not held to this project's warnings.
set_target_properties(varnhold_squish PROPERTIES COMPILE_OPTIONS "-w")
