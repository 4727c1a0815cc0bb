# Builds that anyone can repeat bit for bit: the same commit gives the same programs and
# archives, whenever and wherever it is built. tools/check-reproducible holds the build to it.

# The one time stamp of a release: SOURCE_DATE_EPOCH when it is set, else the time of the last
# commit. Configuring again after a commit (below) keeps it that commit's.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(RVK_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    find_package(Git QUIET)
    set(RVK_SOURCE_DATE_EPOCH "")
    if(Git_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
            WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
            OUTPUT_VARIABLE RVK_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        # A commit moves HEAD's log (and HEAD itself when it names no branch).
        foreach(rvk_name logs/HEAD HEAD)
            execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${rvk_name}
                WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE rvk_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(rvk_path)
                get_filename_component(rvk_path ${rvk_path} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
                if(EXISTS ${rvk_path})
                    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rvk_path})
                endif()
            endif()
        endforeach()
    endif()
    if(RVK_SOURCE_DATE_EPOCH STREQUAL "")
        # Outside a clone: still the same bytes on every build, at the earliest time a zip holds.
        message(WARNING "No commit to take the release time from: set SOURCE_DATE_EPOCH (seconds "
            "since 1970) for a release built outside a git clone; 1980-01-01 is used")
        set(RVK_SOURCE_DATE_EPOCH 315532800)
    endif()
endif()
if(NOT RVK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, not \"${RVK_SOURCE_DATE_EPOCH}\"")
endif()

# The Windows linker stamps a program with the time it links it (and the header's checksum
# follows the stamp); given SOURCE_DATE_EPOCH it takes that time instead.
foreach(rvk_lang C CXX)
    set(CMAKE_${rvk_lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${RVK_SOURCE_DATE_EPOCH})
endforeach()

# Paths of the source and build folders that reach a release program (through __FILE__, or
# debug information) are written relative to the source folder.
add_compile_options("$<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:C,CXX,ASM>>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>")
