// What the music player needs of its surroundings: the temporary folder and new files in it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace rvk {

// Paths are wide text as the player forms them, folder and name joined by a backslash. On
// POSIX systems each character of such a path stands for one byte of the name and the
// backslashes become slashes.
class environment {
public:
    virtual ~environment() = default;
    // The temporary folder: on Windows the variable "temp" (the platform ignores the case of
    // the name), or the system's temporary path when it is not set; elsewhere "temp", then
    // TMPDIR, then XDG_RUNTIME_DIR, then /tmp. Empty when none can be had.
    virtual std::optional<std::wstring> tempfolder() = 0;
    // Creates a file that does not exist yet and writes the bytes into it. A name that already
    // exists, as a file, a link or anything else, is left alone: nothing is opened, followed or
    // written, and the result is false. False as well when the file cannot be created.
    virtual bool createnew(const std::wstring& path, const void* data, std::size_t n) = 0;
    // Deletes the file; a folder is never removed. The result is not reported.
    virtual void removefile(const std::wstring& path) = 0;
    // Has the file deleted as well when an interrupt ends the run before removefile is reached.
    // Only one such file is kept (the tune's); a later call replaces it.
    virtual void removeonend(const std::wstring& path) { (void)path; }

    static environment& system();
};

// A path of the form above as the bytes the platform's narrow file calls take.
std::string narrowpath(const std::wstring& path);

}  // namespace rvk
