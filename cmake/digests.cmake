# Digests of the asset file that the installer expects: before an install (the game as released,
# English text) and before a restore (the same file with this build's Chinese table written in).
#
# Left empty, both are those of the stand-in game that tools/make-standin-game makes from
# RVK_ENGLISH_CSV, before and after RVK_CHINESE_CSV is written into its text region; the test
# verify.digests recomputes them, so a changed table or stand-in cannot leave stale values here.
# A release build sets both for the real game file (7rvk-digest FILE prints them).
set(rvk_standin_install_digest "3716E1690E5CD362588DA3EB24206857")
set(rvk_standin_restore_digest "6C1C31C4B0F3F5DB13AE2A5A1C0088C7")

set(RVK_INSTALL_DIGEST "" CACHE STRING
    "MD5 of the supported game's asset file (32 upper-case hex digits); empty: the stand-in game's")
set(RVK_RESTORE_DIGEST "" CACHE STRING
    "MD5 of that asset file with the Chinese table installed; empty: the stand-in game's")

if(RVK_INSTALL_DIGEST STREQUAL "" AND RVK_RESTORE_DIGEST STREQUAL "")
    # Plain variables over the empty cache entries: a changed default here reaches existing
    # build folders too.
    set(RVK_STANDIN_DIGESTS ON)
    set(RVK_INSTALL_DIGEST ${rvk_standin_install_digest})
    set(RVK_RESTORE_DIGEST ${rvk_standin_restore_digest})
elseif(RVK_INSTALL_DIGEST STREQUAL "" OR RVK_RESTORE_DIGEST STREQUAL "")
    message(FATAL_ERROR "Set both RVK_INSTALL_DIGEST and RVK_RESTORE_DIGEST, or neither (the stand-in game's)")
else()
    set(RVK_STANDIN_DIGESTS OFF)
endif()

# The installer compares the texts byte for byte with its own upper-case digest, so a lower-case
# value (as md5sum prints it) would never match.
foreach(rvk_digest RVK_INSTALL_DIGEST RVK_RESTORE_DIGEST)
    string(LENGTH "${${rvk_digest}}" rvk_length)
    if(NOT rvk_length EQUAL 32 OR NOT "${${rvk_digest}}" MATCHES "^[0-9A-F]+$")
        message(FATAL_ERROR "${rvk_digest} must be 32 upper-case hexadecimal digits, not \"${${rvk_digest}}\"")
    endif()
endforeach()

# The Steam build of the game release this pack is made for: the "buildid" of the game's
# appmanifest_*.acf in its Steam library (7rvk-convert --locate prints it for a game file there).
# The installer names it beside the build it finds installed when it refuses an update it does
# not know. Left empty: the stand-in game's, a made-up number.
set(rvk_standin_game_build "10486472")
set(RVK_GAME_BUILDID "" CACHE STRING "Steam build id of the game release this pack is for; empty: the stand-in's")
if(RVK_GAME_BUILDID STREQUAL "")
    set(RVK_GAME_BUILDID ${rvk_standin_game_build})
endif()
if(NOT "${RVK_GAME_BUILDID}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "RVK_GAME_BUILDID must be Steam's build number in decimal, not \"${RVK_GAME_BUILDID}\"")
endif()
