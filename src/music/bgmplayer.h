// The opened tune: open in the sequencer, from the tune's own bytes, or from a temporary file of
// its own where the sequencer plays only files.
#pragma once

#include <optional>
#include <string>

#include "music/musicloop.h"

namespace rvk {

// Appended to the temporary folder as it is; the name begins with its separator.
inline constexpr const wchar_t* tunefilename = L"\\zem_chinese_bgm.tmp";

// Release stops the tune and closes it in the sequencer on every path out of the owner, and
// then deletes its file if it has one. Both forms of creation raise errortype 1, before
// anything is written or opened, when the tune cannot be had.
class bgmplayer {
public:
    // For a sequencer that takes the tune's bytes: they are handed to it, and no file is
    // written, read or removed.
    explicit bgmplayer(const musicservices& sv);
    // For a sequencer that needs a file: writes the tune into tempfolder + tunefilename (a file
    // of that name that exists already is left as it is and played) and opens that file.
    bgmplayer(const musicservices& sv, std::wstring tempfolder);
    ~bgmplayer();
    bgmplayer(const bgmplayer&) = delete;
    bgmplayer& operator=(const bgmplayer&) = delete;

    // The folder of the tune's file; none when the sequencer has the bytes.
    const std::optional<std::wstring>& tempfolder() const { return tempfolder_; }
    std::wstring tunepath() const { return tempfolder_ ? *tempfolder_ + tunefilename : std::wstring(); }

private:
    const musicservices& sv_;
    std::optional<std::wstring> tempfolder_;
};

}  // namespace rvk
