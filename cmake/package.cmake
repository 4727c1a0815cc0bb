# The downloads: `cmake --build --preset <preset> --target package` writes, in the build folder,
# the players' archive (RVK_PACKAGE_FILE: the installer and the player's guide) and the
# translators' (RVK_TRANSLATOR_FILE: the converter, the digest tool and the testers' guide), a zip
# each for Windows and a tar.gz each for Linux, and one SHA256SUMS beside them. cmake/pack.py
# makes all of it the same on every build of a commit.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

if(WIN32)
    # The players' zip unpacks where the player puts the program; the translators' holds a folder
    # of its own, so that the two unpack side by side. The guides in UTF-8 with a byte-order mark
    # and CR LF, which Notepad reads right on every Windows (GBK would only be right where the
    # code page is 936), under an ASCII name (zip tools disagree on the encoding of other names).
    set(rvk_format zip)
    set(rvk_folder "")
    set(rvk_system windows)
    set(rvk_guide_text utf-8-bom-crlf)
else()
    # Each in a folder of its own, from which the player copies the program into the game's.
    set(rvk_format tar.gz)
    set(rvk_folder ${RVK_PACKAGE_NAME})
    set(rvk_system linux)
    set(rvk_guide_text utf-8)
endif()

# One archive of the manifest: its format, file, folder, guide and programs.
function(rvk_archive out file folder guide)
    set(members "      {\"source\": \"${guide}\", \"name\": \"readme.txt\", \"text\": \"${rvk_guide_text}\"}")
    foreach(program ${ARGN})
        string(APPEND members ",\n      {\"source\": \"$<TARGET_FILE:${program}>\", "
            "\"name\": \"$<TARGET_FILE_NAME:${program}>\", \"program\": true}")
    endforeach()
    set(${out} "    {
      \"format\": \"${rvk_format}\",
      \"output\": \"${CMAKE_BINARY_DIR}/${file}\",
      \"folder\": \"${folder}\",
      \"members\": [
${members}
      ]
    }" PARENT_SCOPE)
endfunction()

set(rvk_guide ${CMAKE_BINARY_DIR}/generated/player-guide.txt)
configure_file(${CMAKE_SOURCE_DIR}/docs/player-guide-${rvk_system}.txt.in ${rvk_guide} @ONLY)
set(rvk_testerguide ${CMAKE_BINARY_DIR}/generated/tester-guide.txt)
configure_file(${CMAKE_SOURCE_DIR}/docs/tester-guide-${rvk_system}.txt.in ${rvk_testerguide} @ONLY)
rvk_archive(rvk_players ${RVK_PACKAGE_FILE} "${rvk_folder}" ${rvk_guide} ${RVK_PACKAGE_PROGRAMS})
rvk_archive(rvk_translators ${RVK_TRANSLATOR_FILE} ${RVK_TRANSLATOR_NAME} ${rvk_testerguide}
    ${RVK_TRANSLATOR_PROGRAMS})

set(rvk_archives ${CMAKE_BINARY_DIR}/${RVK_PACKAGE_FILE} ${CMAKE_BINARY_DIR}/${RVK_TRANSLATOR_FILE})
set(rvk_sums ${CMAKE_BINARY_DIR}/SHA256SUMS)
set(rvk_manifest ${CMAKE_BINARY_DIR}/generated/package.json)
file(GENERATE OUTPUT ${rvk_manifest} CONTENT "{
  \"sums\": \"${rvk_sums}\",
  \"epoch\": ${RVK_SOURCE_DATE_EPOCH},
  \"archives\": [
${rvk_players},
${rvk_translators}
  ]
}
")

add_custom_command(OUTPUT ${rvk_archives} ${rvk_sums}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/pack.py ${rvk_manifest}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/pack.py ${rvk_manifest} ${rvk_guide} ${rvk_testerguide}
        ${RVK_PACKAGE_PROGRAMS} ${RVK_TRANSLATOR_PROGRAMS}
    COMMENT "Packing ${RVK_PACKAGE_FILE} and ${RVK_TRANSLATOR_FILE}"
    VERBATIM)
# CPack made the zip once; its configuration left in an older build folder reserves the name.
file(REMOVE ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
add_custom_target(package DEPENDS ${rvk_archives} ${rvk_sums})

# Everything a release holds: the archives and the programs that tools/check-reproducible
# compares (tools/release builds it).
add_custom_target(release)
add_dependencies(release package ${RVK_RELEASE_PROGRAMS})
