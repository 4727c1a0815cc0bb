#include "texts/report.h"

#include <cstdio>
#include <string_view>

#include "errortype.h"

namespace rvk {

namespace texts::report {

namespace {

std::string number(std::uint64_t n) { return std::to_string(n); }

// A position as pos.txt writes it.
std::string hex(std::int64_t v) {
    char s[32];
    const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::snprintf(s, sizeof s, "%s0x%llx", v < 0 ? "-" : "", static_cast<unsigned long long>(magnitude));
    return s;
}

}  // namespace

const char* const usage =
    "用法：7rvk-convert [--pos 文件] 表格 [输出文件]\n"
    "按测试模式的方式转换测试表格并报告结果，不读写任何游戏文件；给出输出文件时把转换后的表格写入其中。\n";

std::string firstline(const std::string& shown, std::uint64_t bytes, bool whole) {
    std::string s = "第一行（测试模式总把它当作表头丢弃）：" + shown;
    if (!whole) s += "……（共" + number(bytes) + "字节）";
    return s + "\n";
}

const char* const unusualheader =
    "注意：第一行不是测试表格通常的表头。测试模式照样把它丢弃；如果它是一行译文，这一行不会被写入。\n";

std::string onelinefile(std::uint64_t crs) {
    return "注意：文件中没有LF换行符，整个文件只算一行，其中有" + number(crs) +
           "个CR（回车符）。测试模式只按LF（包括CR LF）分行，因此整个文件都被当作表头丢弃。请用CR LF或LF换行符保存该文件。\n";
}

std::string headercr(std::uint64_t crs) {
    return "注意：第一行中有" + number(crs) +
           "个不在行尾的CR（回车符）。测试模式只按LF（包括CR LF）分行，CR之后的内容也属于第一行，被一起丢弃。\n";
}

std::string rows(std::uint64_t n) { return "保留的行：" + number(n) + "\n"; }

std::string voiceover(std::uint64_t n) { return "丢弃的配音行（StringId以ID_CORE_VO_开头）：" + number(n) + "\n"; }

// ", the first 20 line numbers: 4, 9, ..." after a count of lines.
static std::string numbers(std::uint64_t n, const std::vector<std::uint64_t>& first) {
    if (first.empty()) return {};
    std::string s = first.size() < n ? "，前" + number(first.size()) + "个的行号（表头为第1行）："
                                     : std::string("，行号（表头为第1行）：");
    for (std::size_t i = 0; i < first.size(); ++i) s += (i ? ", " : "") + number(first[i]);
    return s;
}

std::string cutlines(std::uint64_t n, const std::vector<std::uint64_t>& first) {
    return "丢弃的行（在第六个字段的右引号之前就已结束）：" + number(n) + numbers(n, first) + "\n";
}

std::string trailing(std::uint64_t n, const std::vector<std::uint64_t>& first) {
    return "注意：保留的行中有" + number(n) +
           "行在第六个字段的右引号之后还有内容，字段可能已经错位（例如译文中的引号没有写成两个引号\"\"）" +
           numbers(n, first) + "\n";
}

std::string blanklines(std::uint64_t n) { return "跳过的空行：" + number(n) + "\n"; }

std::string crlines(std::uint64_t n) {
    return "注意：另有" + number(n) +
           "行中含有不在行尾的CR（回车符）。测试模式只按LF（包括CR LF）分行，CR之后的内容不会成为新的一行。\n";
}

std::string size(std::uint64_t bytes) { return "转换后的大小：" + number(bytes) + "字节\n"; }

const char* const posunreadable = "无法读取--pos给出的文件；与测试模式在没有pos.txt时一样，使用内置区域。\n";

std::string region(std::int64_t start, std::int64_t end, bool posfile, bool valid, std::uint64_t room) {
    std::string s = "文本区域：" + hex(start) + "至" + hex(end) + (posfile ? "（--pos给出的文件）" : "（内置区域）");
    if (valid) s += "，共" + number(room) + "字节";
    return s + "\n";
}

std::string fits(std::uint64_t left) { return "可以放入文本区域，还剩" + number(left) + "字节。\n"; }

std::string overflows(std::uint64_t over) { return "放不下：比文本区域长" + number(over) + "字节。\n"; }

const char* const written = "转换后的表格已写入输出文件。\n";

const char* const accepted =
    "测试模式会写入这个表格。游戏文件未经检查：区域是否在游戏文件之内、是否以游戏的文本开头，要在测试模式中才能知道。\n";

std::string refusal(std::int32_t code) {
    std::string s = "测试模式会拒绝写入（代码" + std::to_string(code) + "）：";
    switch (code) {
    case 9: s += "区域的起始位置为负数或在终止位置之后，这样的区域不在任何游戏文件之内。"; break;
    case 10: s += "转换后的表格比文本区域更长。"; break;
    case 12: s += "转换后没有任何一行文本。"; break;
    case 13: s += "无法读取该表格。请确认该文件存在、是普通文件并且可以读取。"; break;
    default: break;
    }
    return s + "\n";
}

const char* const outputfailed = "无法写入输出文件。\n";
const char* const outputistable = "输出文件就是表格本身，不能覆盖它；请另给一个输出文件。\n";

}  // namespace texts::report

namespace {

namespace report = texts::report;

// The header line of a tester's table: the game's header with every field in quotes.
bool usualheader(const convertstats& s) {
    std::string_view line = s.header;
    if (s.headerbytes != line.size()) return false;
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a byte-order mark, as editors save one
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string quoted = "\"";
    for (char c : std::string_view(tableheader).substr(0, std::string_view(tableheader).size() - 1))
        quoted += c == ',' ? std::string("\",\"") : std::string(1, c);
    return line == quoted + "\"";
}

}  // namespace

std::string showline(const std::string& bytes) {
    std::string s;
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F) {
            s += static_cast<char>(b);
        } else if (b == '\r') {
            s += "\\r";
        } else if (b == '\t') {
            s += "\\t";
        } else {
            char e[8];
            std::snprintf(e, sizeof e, "\\x%02X", b);
            s += e;
        }
    }
    return s;
}

std::string reportof(const tablecheck& c, bool outputwritten) {
    if (c.refusal == errorcode::testtable) return report::refusal(c.refusal);
    const convertstats& s = c.stats;
    // The CR of a CR LF that ends the first line is no part of what it was.
    std::string first = s.header;
    const bool whole = s.headerbytes == first.size();
    if (whole && s.headerended && !first.empty() && first.back() == '\r') first.pop_back();
    std::string r = report::firstline(showline(first), s.headerbytes, whole);
    if (!s.headerended && s.headercr > 0) {
        r += report::onelinefile(s.headercr);
    } else {
        if (s.headercr > 0) r += report::headercr(s.headercr);
        if (!usualheader(s)) r += report::unusualheader;
    }
    r += report::rows(s.rows);
    r += report::voiceover(s.voiceover);
    r += report::cutlines(s.cut, s.cutlines);
    if (s.trailing > 0) r += report::trailing(s.trailing, s.trailinglines);
    if (s.blank > 0) r += report::blanklines(s.blank);
    if (s.crlines > 0) r += report::crlines(s.crlines);
    r += report::size(s.size);
    if (c.from == regionsource::posunreadable) r += report::posunreadable;
    r += report::region(c.region.start, c.region.end, c.from == regionsource::posfile, c.regionvalid(), c.room());
    if (c.regionvalid())
        r += s.size <= c.room() ? report::fits(c.room() - s.size) : report::overflows(s.size - c.room());
    if (outputwritten) r += report::written;
    r += c.refusal ? report::refusal(c.refusal) : std::string(report::accepted);
    return r;
}

}  // namespace rvk
