#include "app/convert.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <vector>

#include "app/commandline.h"
#include "app/steambuild.h"
#include "textpatch/against.h"
#include "textpatch/convertcsv.h"
#include "textpatch/locate.h"
#include "textpatch/repair.h"
#include "textpatch/tablecheck.h"
#include "textpatch/textregion.h"
#include "texts/messages.h"
#include "texts/report.h"
#include "texts/usage.h"
#include "verify/md5.h"

namespace rvk {

namespace report = texts::report;

namespace {

// The search of a game file: the region alone on out, so that a script can store it as pos.txt.
// The Steam build of the game whose file name names (its folder is the one above the file's), where
// that folder lies in a Steam library.
std::string buildof(const std::string& name, const steamplaces& steam) {
    if (!steam.where || !steam.open) return {};
    const std::size_t at = name.find_last_of(localfilerules() == filerules::windows ? "/\\" : "/");
    const std::string folder = at == std::string::npos ? "." : at == 0 ? "/" : name.substr(0, at);
    const std::optional<std::string> game = steam.where->locate(steam.where->join(folder, ".."));
    if (!game) return {};
    const std::optional<gamebuild> b = steambuild(*steam.where, steam.open, *game);
    return b ? b->buildid : std::string();
}

int locate(const std::string& name, filesystem& fs, std::ostream& out, std::ostream& err, const steamplaces& steam) {
    auto file = fs.openread(name);
    if (!file) {
        err << report::locateunreadable << std::flush;
        return 1;
    }
    // The file's digest in the same reading: the one a build for this release expects before an
    // install.
    md5state digest;
    const locateresult r = locatetext(*file, [&](const unsigned char* data, std::size_t n) {
        md5update(digest, data, static_cast<std::uint32_t>(n));
    });
    if (r.readerror) {
        err << report::locateunreadable << std::flush;
        return 1;
    }
    if (r.count == 1) {
        const textregion& found = r.found.front();
        out << report::posfile(found.start, found.end) << std::flush;
        err << report::locatedone(found.start, found.end, localfilerules() == filerules::windows)
            << report::releasefacts(found, md5hex(digest), buildof(name, steam)) << std::flush;
        return 0;
    }
    err << report::locatefailed(r.count, r.found) << std::flush;
    return 1;
}

// Whether the opened file a (named aname) and the file at bname are one file: by which files the
// opened files are, where the file seam tells it, so that any spelling of a name, a link or a hard
// link is seen through; else as the system resolves the names.
bool samefile(inputfile& a, const std::string& aname, filesystem& fs, const std::string& bname, outputfiles& files) {
    auto b = fs.openread(bname);
    const filestamp sa = a.stamp();
    const filestamp sb = b ? b->stamp() : filestamp{};
    if (sa.index != 0 && sb.index != 0) return sa.volume == sb.volume && sa.index == sb.index;
    return files.same(aname, bname);
}

// Whether the existing file at name is a text table that a conversion may replace: empty, or its
// first line the export header, bare or quoted (as the converter and the repair write it). A file
// that cannot be read cannot be told to be one.
bool istable(const std::string& name, filesystem& fs) {
    auto file = fs.openread(name);
    if (!file) return false;
    // The longest header: a byte-order mark, the six names quoted, a CR and the LF.
    char head[128];
    std::size_t n = 0;
    while (n < sizeof head) {
        const std::int64_t got = file->read(head + n, sizeof head - n);
        if (got < 0) return false;
        if (got == 0) break;
        n += static_cast<std::size_t>(got);
    }
    if (n == 0) return true;
    const std::string_view start(head, n);
    const std::size_t lf = start.find('\n');
    if (lf == std::string_view::npos && n == sizeof head) return false;
    return isexportheader(start.substr(0, lf));
}

// Why the output cannot be written, or null when it can, with where: the file that is replaced
// (the output's name, or where its links lead). A link is followed to its end, and the file there
// is held to every rule a file named directly is: it is not the table itself, the region file
// given with --pos (posname, or null) or the game file of the working folder; it is a regular
// file (not a folder, a pipe that would hang the program, a device), not the file the report goes
// to, and a text table (not a game asset by another name, a program, a document): only a table is
// replaced. A link that leads nowhere, or one the system makes for an open file, is refused.
// A file the run reads besides the table (null: none named), and what the output is told when it
// names that file.
struct readfile {
    const std::string* name;
    const char* refusal;
};

const char* refuseoutput(inputfile& table, const std::string& tablename, std::initializer_list<readfile> others,
                         const std::string& outputname, filesystem& fs, outputfiles& files, std::string& where) {
    const outputplace place = files.find(outputname);
    switch (place.kind) {
    case outputkind::notfile: return report::outputnotfile;
    case outputkind::console: return report::outputisconsole;
    case outputkind::systemlink: return report::outputsystemlink;
    case outputkind::unresolved: return report::outputunresolved;
    case outputkind::none:
    case outputkind::file: break;
    }
    where = place.path;
    // The file seam finds names as the installer does (in another letter case too): what it finds
    // there is checked as well, though the system found nothing by the name.
    const entrykind kind = fs.kind(where);
    if (kind == entrykind::none && place.kind == outputkind::none) return nullptr;
    if (kind != entrykind::file) return report::outputnotfile;
    if (samefile(table, tablename, fs, where, files)) return report::outputistable;
    for (const readfile& other : others) {
        if (!other.name) continue;
        if (auto f = fs.openread(*other.name); f && samefile(*f, *other.name, fs, where, files)) return other.refusal;
    }
    if (auto asset = fs.openread(assetpath); asset && samefile(*asset, assetpath, fs, where, files))
        return report::outputisgame;
    if (!istable(where, fs)) return report::outputnottable;
    return nullptr;
}

// The converted table on its way into the new output file: buffered, and failed for good at the
// first write that fails (the check goes on all the same, for the report).
class outputbuf final : public std::streambuf {
public:
    explicit outputbuf(outputfile& file) : file_(file), buffer_(65536) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    // What is buffered handed to the file, and the file put in its place: false when any of it
    // failed.
    bool finish() { return sync() == 0 && file_.finish(); }

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const std::ptrdiff_t n = pptr() - pbase();
        if (n > 0 && !failed_ && !file_.write(pbase(), static_cast<std::size_t>(n))) failed_ = true;
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return failed_ ? -1 : 0;
    }

private:
    outputfile& file_;
    std::vector<char> buffer_;
    bool failed_ = false;
};

// The output under way: the new file beside the one it replaces, and the stream into it.
class tableoutput {
public:
    explicit tableoutput(std::unique_ptr<outputfile> file)
        : file_(std::move(file)), buffer_(*file_), stream_(&buffer_) {}
    std::ostream& stream() { return stream_; }
    bool finish() { return buffer_.finish(); }
    writeerror lasterror() const { return file_->lasterror(); }

private:
    std::unique_ptr<outputfile> file_;
    outputbuf buffer_;
    std::ostream stream_;
};

// The new file beside where, or null with the failure told on out.
std::unique_ptr<tableoutput> makeoutput(const std::string& where, outputfiles& files, std::ostream& out) {
    writeerror why;
    auto file = files.create(where, why);
    if (!file) {
        out << report::outputfailed(why) << std::flush;
        return nullptr;
    }
    return std::make_unique<tableoutput>(std::move(file));
}

// The most bytes a table to repair or compare may have: a tester's table is a few megabytes,
// and a game file given by mistake is not read whole into memory.
constexpr std::uint64_t repairmost = std::uint64_t{64} << 20;

enum class readwhole { read, unreadable, toolarge };

// The opened file's bytes, at most repairmost of them.
readwhole readall(inputfile& input, std::string& bytes) {
    const std::int64_t length = input.length();
    if (length > static_cast<std::int64_t>(repairmost)) return readwhole::toolarge;
    bytes.reserve(length > 0 ? static_cast<std::size_t>(length) : 0);
    for (char piece[65536];;) {
        const std::int64_t got = input.read(piece, sizeof piece);
        if (got < 0) return readwhole::unreadable;
        if (got == 0) return readwhole::read;
        if (bytes.size() + static_cast<std::size_t>(got) > repairmost) return readwhole::toolarge;  // it grew
        bytes.append(piece, static_cast<std::size_t>(got));
    }
}

// The bytes of a table read already, as a file to convert.
class memoryinput final : public inputfile {
public:
    explicit memoryinput(std::string_view bytes) : bytes_(bytes) {}
    std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t read(void* data, std::size_t n) override {
        n = std::min(n, bytes_.size() - at_);
        std::memcpy(data, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The export a saved table is held to, read as the repair reads a table: its rows, or null with
// why not told on out.
std::unique_ptr<repairresult> readexport(const std::string& name, filesystem& fs, std::ostream& out) {
    auto file = fs.openread(name);
    std::string bytes;
    if (!file || readall(*file, bytes) != readwhole::read) {
        out << report::exportunreadable << std::flush;
        return nullptr;
    }
    auto r = std::make_unique<repairresult>(repairtable(bytes));
    if (r->refused()) {
        out << repairreportof(*r, true) << report::exportrefused << std::flush;
        return nullptr;
    }
    return r;
}

// Whether the output is 7rvktest's English.csv (in any letter case, by either separator): the
// table is where test mode reads it.
bool intestfolder(const std::string& where) {
    std::string name;
    for (const char c : where) name += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string tail = "7rvktest/english.csv";
    return name == tail ||
           (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0 &&
            name[name.size() - tail.size() - 1] == '/');
}

// The repair of a table a spreadsheet saved, into the export form at outputname; held to the
// export named by against when given.
int repair(const std::string& inputname, const std::string& outputname, const std::string* against, bool all,
           filesystem& fs, outputfiles& files, std::ostream& out) {
    auto input = fs.openread(inputname);
    if (!input) {
        out << report::repairunreadable << std::flush;
        return 1;
    }
    // Checked before the table is read; made once it is repaired.
    std::string where;
    if (const char* refusal =
            refuseoutput(*input, inputname, {{against, report::outputisagainst}}, outputname, fs, files, where)) {
        out << refusal << std::flush;
        return 2;
    }
    std::string bytes;
    switch (readall(*input, bytes)) {
    case readwhole::read: break;
    case readwhole::unreadable: out << report::repairunreadable << std::flush; return 1;
    case readwhole::toolarge: out << report::toolarge(repairmost, true) << std::flush; return 1;
    }
    input.reset();
    const repairresult r = repairtable(bytes, all);
    out << repairreportof(r, against != nullptr);
    if (r.refused() || (r.changed() && !against)) {
        out << std::flush;
        return 1;
    }
    if (against) {
        const auto exported = readexport(*against, fs, out);
        if (!exported) return 2;
        const againstresult a = compareexport(r.rows, exported->rows, r.encoding == tableencoding::gbk, all);
        out << againstreport(a, *against, all);
        if (a.differs()) {
            out << report::againstrefused << std::flush;
            return 2;
        }
    }
    auto output = makeoutput(where, files, out);
    if (!output) return 2;
    output->stream().write(r.table.data(), static_cast<std::streamsize>(r.table.size()));
    if (!output->finish()) {
        out << report::outputfailed(output->lasterror()) << std::flush;
        return 2;
    }
    out << report::repairwritten(intestfolder(where)) << std::flush;
    return 0;
}

}  // namespace

namespace {

int runcommand(const convertcommand& command, filesystem& fs, outputfiles& files, std::ostream& out, std::ostream& err,
               const steamplaces& steam);

}  // namespace

int runconvert(const convertcommand& command, filesystem& fs, outputfiles& files, console& con, std::ostream& out,
               std::ostream& err, const steamplaces& steam) {
    const int status = runcommand(command, fs, files, out, err, steam);
    if (con.alone()) {
        out << texts::exitprompt << std::flush;
        con.waitkey();
    }
    return status;
}

namespace {

int runcommand(const convertcommand& command, filesystem& fs, outputfiles& files, std::ostream& out, std::ostream& err,
               const steamplaces& steam) {
    const commandline line =
        readcommandline(command.args, command.slashhelp,
                        {{"--pos", true}, {"--locate", true}, {"--all"}, {"--repair"}, {"--against", true}});
    if (line.what == request::help) {
        out << report::usage << std::flush;
        return 0;
    }
    if (line.what == request::version) {
        out << report::version(command.version) << std::flush;
        return 0;
    }
    if (!line.unknown.empty()) {
        out << texts::unknownoption(line.unknown) << report::usage << std::flush;
        return 2;
    }
    const std::string* pos = line.value("--pos");
    const std::string* game = line.value("--locate");
    const std::string* against = line.value("--against");
    const bool all = line.count("--all") > 0, repairing = line.count("--repair") > 0;
    std::vector<const std::string*> names;
    for (const std::string& n : line.names) names.push_back(&n);
    bool wrong = line.valuemissing || line.count("--pos") > 1 || line.count("--locate") > 1 ||
                 line.count("--repair") > 1 || line.count("--against") > 1;
    // --locate stands alone; --repair takes a table and an output, and no region.
    if (game && (pos || all || repairing || against || !names.empty())) wrong = true;
    if (repairing && (pos || names.size() != 2)) wrong = true;
    if (wrong || (!game && (names.empty() || names.size() > 2))) {
        out << report::usage << std::flush;
        return 2;
    }
    if (game) return locate(*game, fs, out, err, steam);
    if (repairing) return repair(*names[0], *names[1], against, all, fs, files, out);
    const std::string& tablename = *names[0];
    const std::string* outputname = names.size() == 2 ? names[1] : nullptr;

    tablecheck c;
    readregion(fs, pos, c);
    // Only a regular file is read, as in test mode: a device would never end.
    std::unique_ptr<inputfile> table = fs.openread(tablename);
    if (!table) {
        c.refusal = refusalof(c);
        out << reportof(c) << std::flush;
        return 1;
    }
    // Held to the export: the table is read once, whole, for the comparison and the conversion.
    std::string bytes;
    std::unique_ptr<repairresult> exported;
    std::optional<againstresult> compared;
    if (against) {
        switch (readall(*table, bytes)) {
        case readwhole::read: break;
        case readwhole::unreadable:
            c.refusal = errorcode::testtable;
            out << reportof(c) << std::flush;
            return 1;
        case readwhole::toolarge: out << report::toolarge(repairmost, false) << std::flush; return 1;
        }
        exported = readexport(*against, fs, out);
        if (!exported) return 2;
        const repairresult saved = repairtable(bytes, all);
        compared = compareexport(saved.rows, exported->rows, saved.encoding == tableencoding::gbk, all);
    }
    // The output is created only once the table is known to be readable, and never over what the
    // program reads or over the game.
    std::unique_ptr<tableoutput> output;
    if (outputname) {
        std::string where;
        if (const char* refusal =
                refuseoutput(*table, tablename, {{pos, report::outputispos}, {against, report::outputisagainst}},
                             *outputname, fs, files, where)) {
            out << refusal << std::flush;
            return 2;
        }
        output = makeoutput(where, files, out);
        if (!output) return 2;
    }
    if (against) {
        memoryinput read(bytes);
        checkconversion(read, output ? &output->stream() : nullptr, c, all);
    } else {
        checkconversion(*table, output ? &output->stream() : nullptr, c, all);
    }
    table.reset();
    // Rows the conversion did not understand are in no output, nor a table that differs from its
    // export: the new file is dropped unused.
    const bool differs = compared && compared->differs();
    const bool keep = output && !rowsrefused(c.refusal) && !differs;
    const bool written = !keep || output->finish();
    out << reportof(c, keep && written, all, output && !keep && !differs);
    if (!written) out << report::outputfailed(output->lasterror());
    if (compared) {
        out << againstreport(*compared, *against, all);
        if (differs) out << report::againstrefused;
    }
    out << std::flush;
    if (!written || differs) return 2;
    return c.refusal ? 1 : 0;
}

}  // namespace

}  // namespace rvk
