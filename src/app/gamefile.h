// The game's asset file for one run of the installer: one owner that opens it, holds it to the end
// of the run (so that the file checked is the file written), digests it and checks it before the
// write; and what each mode prepares to write into it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "platform/files.h"
#include "platform/restext.h"
#include "textpatch/tablecheck.h"
#include "textpatch/textregion.h"
#include "verify/assetdigest.h"

namespace rvk {

// What a menu choice does outside test mode: the digest the file must have before it, the
// question put when it has another, the table it writes, the digest and text of a file that
// already holds that table, and the Steam build of the release the pack is made for.
struct job {
    const std::string& expected;
    const char* prompt;
    std::uint16_t table;
    const std::string& already;
    const char* alreadytext;
    const std::string& build;
};

// What is written, where, and what the file must be right before the first byte.
struct towrite {
    std::string_view text;
    textregion region;
    checkedfile checked;
};

class gamefile {
public:
    explicit gamefile(services& sv) : sv_(sv) {}

    // The folder the run goes on in: its file system (shared with a call left behind on a disk
    // that never answers, where the run owns it: a folder found elsewhere) and its path as the
    // system names it (for Steam's manifests; empty when not known).
    void settle(filesystem& fs, std::shared_ptr<filesystem> keep, std::string folder);
    filesystem& fs() { return *fs_; }

    // Opens the file of the settled folder and holds it, watched for a disk that stops answering;
    // with digest, its digest begins at once and reads on by itself. A failure is kept: held()
    // raises it.
    void open(bool digest);
    // The file held; opened here (without a digest) when nothing opened it yet. A file that could
    // not be had when it was opened early (missing, or held by another installer then) is asked
    // for once more, as it would be at this moment without the early open, and the failure of
    // that open raised (assetfailure's record); one whose disk did not answer is not waited for
    // again.
    updatefile& held();

    // Outside test mode, the check before a write for job j: the file's digest against the job's,
    // the player's word when they differ, and where the write goes (the built-in region, or where
    // an update moved the pack's text). Nothing when the file already holds what j would write.
    // The table to write is loaded into table.
    std::optional<towrite> prepare(const job& j, const textregion& builtin, restext& table);
    // In test mode, the tester's table converted and checked against region (the built-in one, or
    // pos.txt's), its summary shown; prepared keeps the bytes.
    towrite preparetester(const textregion& region, bool posfile, std::optional<preparedtable>& prepared);

private:
    class progressline;
    std::optional<std::string> finishdigest();
    std::vector<textregion> searchtextassets(std::int64_t room, bool& readerror);
    bool findmovedtext(const job& j, textregion& region, errortype refused);
    std::string release(const std::string& packbuild);

    services& sv_;
    filesystem* fs_ = nullptr;
    std::shared_ptr<filesystem> keep_;
    std::string folder_;
    std::unique_ptr<updatefile> file_;
    std::optional<assetdigest> digest_;  // after file_: it goes first
    fileerror why_;                      // why the file could not be had
    bool digesting_ = false;
};

}  // namespace rvk
