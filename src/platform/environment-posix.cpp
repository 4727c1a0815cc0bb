// The music player's surroundings on POSIX systems: none. FluidSynth plays the tune from memory,
// so the player needs no temporary folder. A fixed name in a folder that every user may write
// (the shared /tmp) would be another user's to plant: a FIFO there would hold every run at its
// end, a huge file would be read whole, a link would be followed, and the run would delete a
// file it did not make. So nothing here names a folder, creates a file or removes one.
#include "platform/environment.h"

namespace rvk {
namespace {

class posixenvironment final : public environment {
public:
    std::optional<std::wstring> tempfolder() override { return std::nullopt; }
    bool createnew(const std::wstring&, const void*, std::size_t) override { return false; }
    void removefile(const std::wstring&) override {}
};

}  // namespace

environment& environment::system() {
    static posixenvironment e;
    return e;
}

}  // namespace rvk
