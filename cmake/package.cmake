# The release package of the Windows build: the program and the player's guide in a zip,
# made by `cmake --build --preset windows --target package`.
if(NOT WIN32)
    return()
endif()

# Notepad on Chinese Windows reads the guide as GBK with CR LF line ends.
find_program(RVK_ICONV iconv REQUIRED)
# An ASCII name: zip tools disagree on the encoding of other names.
set(rvk_guide ${CMAKE_BINARY_DIR}/package/readme.txt)
add_custom_command(OUTPUT ${rvk_guide}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND sh -c "sed 's/$/\\r/' '${CMAKE_SOURCE_DIR}/docs/player-guide.txt' | '${RVK_ICONV}' -f UTF-8 -t GBK > '${rvk_guide}'"
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/player-guide.txt
    VERBATIM)
add_custom_target(playerguide ALL DEPENDS ${rvk_guide})

install(TARGETS 7rvk-installer RUNTIME DESTINATION .)
install(FILES ${rvk_guide} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME 7rvk-installer)
set(CPACK_PACKAGE_VENDOR 7RVK)
set(CPACK_PACKAGE_VERSION ${RVK_VERSION_TEXT})
set(CPACK_PACKAGE_FILE_NAME "7rvk-installer-${RVK_VERSION_TEXT}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
