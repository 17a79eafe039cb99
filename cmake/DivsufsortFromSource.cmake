# libdivsufsort for a cross build (Windows with MinGW): Debian packages it for the build
# machine only, so its Debian source package is fetched with apt-get into the build folder, once,
# and its four C files are built into a static library, varnhold_divsufsort. Fetching needs
# Debian's source lists: the system's own when they are on, else a copy of the system's lists
# with deb-src in the build folder, read by apt-get with its state kept there too (nothing of
# the system is changed, no root needed).

set(VARNHOLD_DIVSUFSORT_SOURCE "" CACHE PATH
    "libdivsufsort's sources (Debian: apt-get source libdivsufsort); empty: fetched into the build folder")

function(varnhold_fetch_divsufsort_source into result)
    file(GLOB found LIST_DIRECTORIES true ${into}/libdivsufsort-*/lib)
    if(NOT found)
        file(MAKE_DIRECTORY ${into})
        message(STATUS "Fetching libdivsufsort's Debian source package into ${into}")
        execute_process(COMMAND apt-get source -qq libdivsufsort WORKING_DIRECTORY ${into}
                        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
        if(failed)
            # Debian's source lists are off on a fresh machine: a private copy with them on.
            set(apt ${into}/apt)
            file(MAKE_DIRECTORY ${apt}/sources.list.d ${apt}/lists/partial ${apt}/cache/archives/partial)
            file(GLOB lists /etc/apt/sources.list.d/*.sources)
            foreach(list ${lists})
                file(READ ${list} text)
                string(REPLACE "Types: deb\n" "Types: deb deb-src\n" text "${text}")
                get_filename_component(name ${list} NAME)
                file(WRITE ${apt}/sources.list.d/${name} "${text}")
            endforeach()
            set(classic "")
            if(EXISTS /etc/apt/sources.list)
                file(STRINGS /etc/apt/sources.list lines REGEX "^deb ")
                foreach(line ${lines})
                    string(REGEX REPLACE "^deb " "deb-src " line "${line}")
                    string(APPEND classic "${line}\n")
                endforeach()
            endif()
            file(WRITE ${apt}/sources.list "${classic}")
            set(options -o Dir::Etc::SourceList=${apt}/sources.list
                        -o Dir::Etc::SourceParts=${apt}/sources.list.d
                        -o Dir::State::Lists=${apt}/lists -o Dir::Cache=${apt}/cache)
            execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(uid STREQUAL "0")
                # As root apt-get hands downloads to a user who cannot write into the build folder.
                list(APPEND options -o APT::Sandbox::User=root)
            endif()
            execute_process(COMMAND apt-get ${options} update -qq RESULT_VARIABLE failed
                            OUTPUT_QUIET ERROR_VARIABLE errors)
            if(NOT failed)
                execute_process(COMMAND apt-get ${options} source -qq libdivsufsort
                                WORKING_DIRECTORY ${into} RESULT_VARIABLE failed OUTPUT_QUIET
                                ERROR_VARIABLE errors)
            endif()
            if(failed)
                message(FATAL_ERROR "Could not fetch libdivsufsort's source package:\n${errors}\n"
                        "Set VARNHOLD_DIVSUFSORT_SOURCE to a folder holding its sources.")
            endif()
        endif()
        file(GLOB found LIST_DIRECTORIES true ${into}/libdivsufsort-*/lib)
    endif()
    list(GET found 0 lib)
    get_filename_component(source ${lib} DIRECTORY)
    set(${result} ${source} PARENT_SCOPE)
endfunction()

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
    varnhold_fetch_divsufsort_source(${CMAKE_BINARY_DIR}/divsufsort-source VARNHOLD_DIVSUFSORT_FOUND)
endif()
varnhold_build_divsufsort(${VARNHOLD_DIVSUFSORT_FOUND})
