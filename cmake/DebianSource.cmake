# Sources of a library Debian packages for the build machine only, for a cross build: its
# Debian source package, fetched with apt-get into the build folder, once. Fetching needs
# Debian's source lists: the system's own when they are on, else a copy of the system's lists
# with deb-src in the build folder (one for all the packages it fetches), read by apt-get with
# its state kept there too (nothing of the system is changed, no root needed).
#
# varnhold_fetch_debian_source(PACKAGE INTO FILE RESULT): PACKAGE's sources unpacked below
# INTO (as INTO/PACKAGE-VERSION), unless they are there already, holding FILE (a path inside
# them, such as "lib/divsufsort.c"); RESULT is set to the folder they are in.

function(varnhold_fetch_debian_source package into file result)
    file(GLOB found ${into}/${package}-*/${file})
    if(NOT found)
        file(MAKE_DIRECTORY ${into})
        message(STATUS "Fetching ${package}'s Debian source package into ${into}")
        execute_process(COMMAND apt-get source -qq ${package} WORKING_DIRECTORY ${into}
                        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
        if(failed)
            # Debian's source lists are off on a fresh machine: a private copy with them on.
            # One copy for every package fetched into this build folder: its lists are
            # brought up to date once.
            set(apt ${CMAKE_BINARY_DIR}/debian-source-apt)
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
            file(GLOB fetched ${apt}/lists/*Sources*)
            set(failed 0)
            if(NOT fetched)
                execute_process(COMMAND apt-get ${options} update -qq RESULT_VARIABLE failed
                                OUTPUT_QUIET ERROR_VARIABLE errors)
            endif()
            if(NOT failed)
                execute_process(COMMAND apt-get ${options} source -qq ${package}
                                WORKING_DIRECTORY ${into} RESULT_VARIABLE failed OUTPUT_QUIET
                                ERROR_VARIABLE errors)
            endif()
            if(failed)
                message(FATAL_ERROR "Could not fetch ${package}'s source package:\n${errors}")
            endif()
        endif()
        file(GLOB found ${into}/${package}-*/${file})
    endif()
    list(GET found 0 path)
    string(LENGTH "/${file}" tail)
    string(LENGTH "${path}" length)
    math(EXPR length "${length} - ${tail}")
    string(SUBSTRING "${path}" 0 ${length} source)
    set(${result} ${source} PARENT_SCOPE)
endfunction()
