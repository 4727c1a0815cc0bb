// What the music player needs of its surroundings where the sequencer plays only files: the
// temporary folder and new files in it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace rvk {

// Paths are wide text as the player forms them, folder and name joined by a backslash.
class environment {
public:
    virtual ~environment() = default;
    // The temporary folder: on Windows the variable "temp" (the platform ignores the case of
    // the name), or the system's temporary path when it is not set; the user's own folder,
    // which other users cannot write. Elsewhere none: the sequencer there plays the tune from
    // memory, and nothing of the player's is ever put in a folder shared with other users.
    virtual std::optional<std::wstring> tempfolder() = 0;
    // Creates a file that does not exist yet and writes the bytes into it. A name that already
    // exists, as a file, a link or anything else, is left alone: nothing is opened, followed or
    // written, and the result is false. False as well when the file cannot be created, and
    // always where there is no temporary folder: nothing is created there.
    virtual bool createnew(const std::wstring& path, const void* data, std::size_t n) = 0;
    // Deletes the file; a folder is never removed. The result is not reported. Where there is
    // no temporary folder nothing is ever deleted.
    virtual void removefile(const std::wstring& path) = 0;
    // Has the file deleted as well when an interrupt ends the run before removefile is reached.
    // Only one such file is kept (the tune's); a later call replaces it.
    virtual void removeonend(const std::wstring& path) { (void)path; }

    static environment& system();
};

}  // namespace rvk
