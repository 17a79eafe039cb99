# Dependencies of a cross build (Windows with MinGW) taken from the build machine's Debian
# packages: CLI11 is headers only; GoogleTest is built from its sources for the target; zlib is
# MinGW's own package (libz-mingw-w64-dev), linked statically; libdivsufsort, minizip,
# libsquish and libspng are built from their Debian source packages.

# Only CLI11's own folder, never the host's /usr/include as a whole.
set(VARNHOLD_CLI11_INCLUDE ${CMAKE_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${VARNHOLD_CLI11_INCLUDE})
file(CREATE_LINK /usr/include/CLI ${VARNHOLD_CLI11_INCLUDE}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${VARNHOLD_CLI11_INCLUDE})
set(CLI11_FOUND TRUE)

# One file each, as the rest of the program: zlib's static library, not its DLL.
set(ZLIB_USE_STATIC_LIBS ON)
enable_language(C)
include(${CMAKE_CURRENT_LIST_DIR}/DivsufsortFromSource.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/MinizipFromSource.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SquishFromSource.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SpngFromSource.cmake)

if(VARNHOLD_TESTS)
    set(VARNHOLD_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: googletest)")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    # GoogleTest's own code is not held to this project's warnings.
    get_directory_property(VARNHOLD_OPTIONS COMPILE_OPTIONS)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
    # Its CMake files make the GTest::gtest and GTest::gtest_main targets themselves.
    add_subdirectory(${VARNHOLD_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${VARNHOLD_OPTIONS}")
endif()
