# The players' download: `cmake --build --preset <preset> --target package` writes, in the build
# folder, the archive named by the build's facts (RVK_PACKAGE_FILE: a zip for Windows, a
# tar.gz for Linux) holding the packaged programs and the player's guide, and SHA256SUMS beside
# it. cmake/pack.py makes both the same on every build of a commit.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

if(WIN32)
    # Unpacked where the player puts the program; the guide as Notepad on Chinese Windows reads
    # it, under an ASCII name (zip tools disagree on the encoding of other names).
    set(rvk_format zip)
    set(rvk_folder "")
    set(rvk_guide_source ${CMAKE_SOURCE_DIR}/docs/player-guide-windows.txt.in)
    set(rvk_guide_text gbk-crlf)
else()
    # A folder of its own, from which the player copies the program into the game's.
    set(rvk_format tar.gz)
    set(rvk_folder ${RVK_PACKAGE_NAME})
    set(rvk_guide_source ${CMAKE_SOURCE_DIR}/docs/player-guide-linux.txt.in)
    set(rvk_guide_text utf-8)
endif()
set(rvk_guide ${CMAKE_BINARY_DIR}/generated/player-guide.txt)
configure_file(${rvk_guide_source} ${rvk_guide} @ONLY)

set(rvk_members "    {\"source\": \"${rvk_guide}\", \"name\": \"readme.txt\", \"text\": \"${rvk_guide_text}\"}")
foreach(rvk_program ${RVK_PACKAGE_PROGRAMS})
    string(APPEND rvk_members ",\n    {\"source\": \"$<TARGET_FILE:${rvk_program}>\", "
        "\"name\": \"$<TARGET_FILE_NAME:${rvk_program}>\", \"program\": true}")
endforeach()
set(rvk_archive ${CMAKE_BINARY_DIR}/${RVK_PACKAGE_FILE})
set(rvk_sums ${CMAKE_BINARY_DIR}/SHA256SUMS)
set(rvk_manifest ${CMAKE_BINARY_DIR}/generated/package.json)
file(GENERATE OUTPUT ${rvk_manifest} CONTENT "{
  \"format\": \"${rvk_format}\",
  \"output\": \"${rvk_archive}\",
  \"sums\": \"${rvk_sums}\",
  \"epoch\": ${RVK_SOURCE_DATE_EPOCH},
  \"folder\": \"${rvk_folder}\",
  \"members\": [
${rvk_members}
  ]
}
")

add_custom_command(OUTPUT ${rvk_archive} ${rvk_sums}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/pack.py ${rvk_manifest}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/pack.py ${rvk_manifest} ${rvk_guide} ${RVK_PACKAGE_PROGRAMS}
    COMMENT "Packing ${RVK_PACKAGE_FILE}"
    VERBATIM)
# CPack made the zip once; its configuration left in an older build folder reserves the name.
file(REMOVE ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
add_custom_target(package DEPENDS ${rvk_archive} ${rvk_sums})

# Everything a release holds: the archive and the programs that tools/check-reproducible
# compares (tools/release builds it).
add_custom_target(release)
add_dependencies(release package ${RVK_RELEASE_PROGRAMS})
