// The opened tune: its temporary file, open in the sequencer.
#pragma once

#include <string>

#include "music/musicloop.h"

namespace rvk {

// Appended to the temporary folder as it is; the name begins with its separator.
inline constexpr const wchar_t* tunefilename = L"\\zem_chinese_bgm.tmp";

// Creation writes the tune into tempfolder + tunefilename (a file of that name that exists
// already is left as it is and played) and opens it in the sequencer; release stops and closes
// it there and then deletes the file, on every path out of the owner.
class bgmplayer {
public:
    // Raises errortype 1, before anything is written or opened, when the tune cannot be had.
    bgmplayer(const musicservices& sv, std::wstring tempfolder);
    ~bgmplayer();
    bgmplayer(const bgmplayer&) = delete;
    bgmplayer& operator=(const bgmplayer&) = delete;

    const std::wstring& tempfolder() const { return tempfolder_; }
    std::wstring tunepath() const { return tempfolder_ + tunefilename; }

private:
    const musicservices& sv_;
    std::wstring tempfolder_;
};

}  // namespace rvk
