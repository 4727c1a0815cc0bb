# The facts that the program, its tools and its tests share, each written once: here. The build
# turns them into generated/buildconfig.h for the code and generated/facts.json for tools/ and
# the end-to-end scripts. A release for another game version or with the group's real data sets
# the cache entries at configure time; nothing in src/, tools/ or tests/ repeats a value.

# Version text shown on the screen, in the version resource and in the package names.
set(RVK_VERSION_TEXT "V1.1.1Vuda1" CACHE STRING "Version text shown on the screen and in the version resource")

# The version numbers of the Windows version record and manifest (major, minor, patch, tweak)
# come from project(VERSION); the version text names the same version first.
set(rvk_numbers)
foreach(rvk_part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${rvk_part}}" STREQUAL "")
        list(APPEND rvk_numbers 0)
    else()
        list(APPEND rvk_numbers ${PROJECT_VERSION_${rvk_part}})
    endif()
endforeach()
list(JOIN rvk_numbers "," RVK_VERSION_NUMBERS)
list(JOIN rvk_numbers "." RVK_VERSION_DOTTED)
string(FIND "${RVK_VERSION_TEXT}" "V${PROJECT_VERSION}" rvk_at)
if(NOT rvk_at EQUAL 0)
    message(FATAL_ERROR "RVK_VERSION_TEXT \"${RVK_VERSION_TEXT}\" does not begin with V${PROJECT_VERSION}, "
        "the version of project() in CMakeLists.txt")
endif()

# The game file that holds the text, in the game's root folder: its folder and its name (the
# installer names it with a backslash between the two, as Windows does).
set(RVK_ASSET_FOLDER "Data")
set(RVK_ASSET_NAME "sharedassets0.assets")

# The text region of the game file: byte offsets of the text asset's first byte and
# one past its last, in decimal. Testers can try another region with 7rvktest\pos.txt first.
set(RVK_REGION_START 747541832 CACHE STRING "Offset of the text region in the asset file (decimal)")
set(RVK_REGION_END 748916540 CACHE STRING "Offset one past the end of the text region (decimal)")
foreach(rvk_offset RVK_REGION_START RVK_REGION_END)
    if(NOT "${${rvk_offset}}" MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${rvk_offset} must be a decimal byte offset, not \"${${rvk_offset}}\"")
    endif()
endforeach()
if(RVK_REGION_END LESS RVK_REGION_START)
    message(FATAL_ERROR "RVK_REGION_END (${RVK_REGION_END}) lies before RVK_REGION_START (${RVK_REGION_START})")
endif()

# Resource numbers of the four data files (type "TXT").
set(RVK_RES_ENGLISH 104)
set(RVK_RES_BANNER 105)
set(RVK_RES_CHINESE 106)
set(RVK_RES_TUNE 115)

# The banner rule: byte i of the art is printed when (i / chunk) % period == 0.
set(RVK_BANNER_CHUNK 121)
set(RVK_BANNER_PERIOD 3)

include(${CMAKE_CURRENT_LIST_DIR}/digests.cmake)

# The programs of a release, built by every preset and held to the same bytes by every build of
# a commit (tools/check-reproducible). The first of them, with the player's guide, is the
# players' download; the others are the group's own tools.
set(RVK_RELEASE_PROGRAMS 7rvk-installer 7rvk-digest 7rvk-convert)
set(RVK_PACKAGE_PROGRAMS 7rvk-installer)
# The translators' download: the converter and the digest tool, with the testers' guide.
set(RVK_TRANSLATOR_PROGRAMS 7rvk-convert 7rvk-digest)

# The two downloads, the players' and the translators', named by the version text and the system
# they run on.
if(WIN32)
    set(RVK_PACKAGE_NAME "7rvk-installer-${RVK_VERSION_TEXT}-win64")
    set(RVK_PACKAGE_FILE "${RVK_PACKAGE_NAME}.zip")
    set(RVK_TRANSLATOR_NAME "7rvk-translator-${RVK_VERSION_TEXT}-win64")
    set(RVK_TRANSLATOR_FILE "${RVK_TRANSLATOR_NAME}.zip")
else()
    string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" rvk_platform)
    set(RVK_PACKAGE_NAME "7rvk-installer-${RVK_VERSION_TEXT}-${rvk_platform}")
    set(RVK_PACKAGE_FILE "${RVK_PACKAGE_NAME}.tar.gz")
    set(RVK_TRANSLATOR_NAME "7rvk-translator-${RVK_VERSION_TEXT}-${rvk_platform}")
    set(RVK_TRANSLATOR_FILE "${RVK_TRANSLATOR_NAME}.tar.gz")
endif()

# The lists as JSON arrays of file names.
foreach(rvk_list RVK_RELEASE_PROGRAMS RVK_PACKAGE_PROGRAMS RVK_TRANSLATOR_PROGRAMS)
    set(rvk_names)
    foreach(rvk_program ${${rvk_list}})
        list(APPEND rvk_names "\"${rvk_program}${CMAKE_EXECUTABLE_SUFFIX}\"")
    endforeach()
    list(JOIN rvk_names ", " ${rvk_list}_JSON)
endforeach()
if(RVK_STANDIN_DIGESTS)
    set(RVK_STANDIN_DIGESTS_JSON true)
else()
    set(RVK_STANDIN_DIGESTS_JSON false)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/buildconfig.h.in ${CMAKE_BINARY_DIR}/generated/buildconfig.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/facts.json.in ${CMAKE_BINARY_DIR}/generated/facts.json @ONLY)
