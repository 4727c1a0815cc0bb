/*
 * Turns the results of checking, repairing and comparing a translation table into the Chinese text
 * the user reads; it returns strings and writes nothing itself. Small functions and constants in
 * texts::report each give one line or notice, and reportof, repairreportof, againstreport and
 * testsummary at the end put them together in a fixed order from the result structs. The order
 * matters, because several notices and the refusal reasons point to lines "above". Bytes taken
 * from a table pass through showfield or showline before they enter a text. The messages of
 * messages.cpp use namedrows and showline from here, while posrefused uses posfaulttext from
 * there.
 */
#include "texts/report.h"

#include <cstdio>
#include <string_view>

#include "errortype.h"
#include "platform/showntext.h"
#include "textpatch/gamelayout.h"
#include "texts/messages.h"

namespace rvk {

namespace texts::report {

namespace {

// changedrows has a parameter of the same name that hides this function, which is why it is called
// there by its full name.
std::string number(std::uint64_t n) { return std::to_string(n); }

// A position as pos.txt writes it.
std::string hex(std::int64_t v) {
    // The longest result is a sign, 0x, 16 digits and the end zero, 20 bytes in all.
    char s[32];
    // The negation is done in unsigned arithmetic because the lowest int64_t has no positive
    // counterpart: it comes out as -0x8000000000000000, and -16 as -0x10.
    const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::snprintf(s, sizeof s, "%s0x%llx", v < 0 ? "-" : "", static_cast<unsigned long long>(magnitude));
    return s;
}

}  // namespace

const char* const usage =
    "用法：7rvk-convert [--pos 文件] [--all] 表格 [输出文件]\n"
    "      7rvk-convert --repair [--all] 表格 输出文件\n"
    "      7rvk-convert --locate 游戏文件\n"
    "按测试模式的方式转换测试表格并报告结果，不读写任何游戏文件；给出输出文件时把转换后的表格写入其中。"
    "--all列出所有丢弃的行。\n"
    "--repair把电子表格（Excel、LibreOffice）另存过的表格恢复成翻译平台导出的格式，写入输出文件。\n"
    "--locate在游戏文件中找出游戏的文本，把它的区域按pos.txt的格式写到标准输出。\n";

std::string version(const char* text) { return std::string("7rvk-convert ") + text + "\n"; }

// shown is already fit for display; bytes is the length of the line in the file and is printed
// only when shown holds just the beginning of it.
std::string firstline(const std::string& shown, std::uint64_t bytes, bool whole) {
    std::string s = "第一行（测试模式总把它当作表头丢弃）：" + shown;
    if (!whole) s += "……（共" + number(bytes) + "字节）";
    return s + "\n";
}

const char* const bom = "文件以UTF-8 BOM开头，已跳过。\n";

// The text itself says there are six names, so it has to change together with tablecolumns if the
// number of columns ever does.
const std::string noheader =
    "注意：第一行不是游戏导出的表头（" + std::string(tablecolumns) +
    "六个列名，带或不带引号）。测试模式不接受没有表头的表格；如果第一行是一行译文，它也不会被写入。\n";

// For a file whose first line never met an LF but holds CRs; reportof chooses between this and
// headercr, so a report has one of the two at most.
std::string onelinefile(std::uint64_t crs) {
    return "注意：文件中没有LF换行符，整个文件只算一行，其中有" + number(crs) +
           "个CR（回车符）。测试模式只按LF（包括CR LF）分行，因此整个文件都被当作表头丢弃。请用CR LF或LF换行符保存该文件，"
           "或用“7rvk-convert --repair 表格 新表格”把它恢复成导出的格式。\n";
}

std::string headercr(std::uint64_t crs) {
    return "注意：第一行中有" + number(crs) +
           "个不在行尾的CR（回车符）。测试模式只按LF（包括CR LF）分行，CR之后的内容也属于第一行，被一起丢弃。\n";
}

// With utf16 set the row list is ignored, since lines split at LF bytes mean nothing in such a
// table. Otherwise the rows are named on one line, whatever the --all setting of the report is.
std::string notutf8(const rowlist& rows, bool utf16) {
    if (utf16)
        return "注意：这个表格是UTF-16编码的（文件以UTF-16的BOM开头，或者每隔一个字节就是一个零字节；Excel的“Unicode文本”"
               "就是这样保存的），测试模式只接受UTF-8。请用“7rvk-convert --repair 表格 新表格”把它恢复成导出的格式。\n";
    return "注意：" + rowsline("不是UTF-8编码的行", rows, false) +
           "这个表格多半被保存成了GBK/ANSI编码（中文Windows上Excel和记事本的默认编码）。请用“7rvk-convert --repair 表格 "
           "新表格”把它恢复成UTF-8编码的导出格式（--repair能读GBK）；也可以先在Excel中另存为“CSV UTF-8（逗号分隔）”，"
           "再用--repair修复（另存时去掉的引号由它补回）。\n";
}

std::string rows(std::uint64_t n) { return "保留的行：" + number(n) + "\n"; }

std::string voiceover(std::uint64_t n) { return "丢弃的配音行（StringId以ID_CORE_VO_开头）：" + number(n) + "\n"; }

// rows.count is the number of rows found, rows.rows the row numbers kept, which may be fewer. With
// 12 found and 10 kept, the one-line form says that the first 10 follow and ends with the pointer
// to --all. With no row numbers kept, only the count is printed.
std::string rowsline(const char* what, const rowlist& rows, bool onebyone) {
    std::string s = std::string(what) + "：" + number(rows.count);
    if (rows.rows.empty()) return s + "\n";
    // ids may be shorter than rows, so the index is checked first. An id of exactly keptid bytes
    // is treated as cut there; if it was whole after all nothing is lost, because showfield drops
    // only an incomplete last character.
    const auto id = [&](std::size_t i) {
        return i < rows.ids.size() && !rows.ids[i].empty()
                   ? showfield(rows.ids[i], rows.ids[i].size() == rowlist::keptid)
                   : std::string();
    };
    // One row to a line, the form for --all; it returns before the pointer to --all is added.
    if (onebyone) {
        s += "，行号（表头为第1行）和StringId：\n";
        for (std::size_t i = 0; i < rows.rows.size(); ++i) s += "  第" + number(rows.rows[i]) + "行  " + id(i) + "\n";
        return s;
    }
    s += rows.rows.size() < rows.count ? "，前" + number(rows.rows.size()) + "行的行号（表头为第1行）和StringId："
                                       : std::string("，行号（表头为第1行）和StringId：");
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        s += (i ? ", " : "") + number(rows.rows[i]);
        if (!id(i).empty()) s += "（" + id(i) + "）";
    }
    if (rows.rows.size() < rows.count) s += "；用--all可以列出全部";
    return s + "\n";
}

const char* const notexportrows = "不是导出格式的行（测试模式不写入它们）";
const char* const emptyrows = "六个字段都是空的行（多半是在电子表格中按Delete清空了整行）";
const char* const badnumbers = "NumberId不是整数的行（多半是电子表格把它改写成了116.0、1.2E+19这样的数，或者清空了它）";
const char* const bomrows = "含有不在文件开头的BOM（U+FEFF）的行（多半是另存或粘贴时带进来的）";

// The text counts these rows as part of the ones named just before it, so it has to follow the
// notexportrows line, as it does in rowlines.
std::string unquoted(std::uint64_t n) {
    return "注意：其中有" + number(n) +
           "行没有一个双引号：导出时的引号丢失了，多半是用电子表格（Excel、LibreOffice）另存时去掉的。测试表格的每个字段"
           "都必须像翻译平台导出的那样用双引号括起来。请用“7rvk-convert --repair 表格 新表格”把它恢复成导出的格式。\n";
}

// Reads the rows back out of a failure record's detail and names them in one phrase without a full
// stop. count is the total: three rows in detail with a count of 7 end in 等7行, while a count no
// larger than the list adds nothing, which is how a caller names just the first row by passing 1.
std::string namedrows(const std::string& detail, std::int64_t count) {
    const std::vector<namedrow> rows = rowsofdetail(detail);
    std::string s;
    for (const namedrow& r : rows) {
        if (!s.empty()) s += "、";
        s += "第" + number(r.row) + "行";
        std::string what = r.id.empty() ? std::string() : showfield(r.id, r.id.size() == rowlist::keptid);
        // Only the empty and number kinds have a reason of their own; for others the pointer leads
        // to an empty string, which the test of *why below skips.
        const char* why = r.kind == rowkind::empty    ? "六个字段都是空的"
                          : r.kind == rowkind::number ? "NumberId不是整数"
                                                      : "";
        // The id and the reason share one pair of brackets, and the comma between them appears
        // only when both are there.
        if (*why) what += std::string(what.empty() ? "" : "，") + why;
        if (!what.empty()) s += "（" + what + "）";
    }
    if (count > static_cast<std::int64_t>(rows.size())) s += "等" + std::to_string(count) + "行";
    return s;
}

std::string blanklines(std::uint64_t n) { return "跳过的空行：" + number(n) + "\n"; }

std::string size(std::uint64_t bytes) { return "转换后的大小：" + number(bytes) + "字节\n"; }

const char* const posunreadable = "--pos给出的文件不存在；与测试模式在没有pos.txt时一样，使用内置区域。\n";

// The record must carry its pos fault, because the reason is taken from e.pos and not from the
// code.
std::string posrefused(const errortype& e) {
    return "--pos给出的文件不符合pos.txt的格式，测试模式会拒绝它：" + posfaulttext(e.pos) + "\n";
}

const char* const builtinregion = "内置区域";
const char* const posregion = "--pos给出的文件";
const char* const testposregion = "7rvktest\\pos.txt";

// An invalid region is still shown with its two positions, but without a size, since regionroom
// gives 0 for it. A valid one from 0x10 to 0x30 has 32 bytes; the end position is not part of it.
std::string region(std::int64_t start, std::int64_t end, const char* from, bool valid, std::uint64_t room) {
    std::string s = "文本区域：" + hex(start) + "至" + hex(end) + "（" + from + "）";
    if (valid) s += "，共" + number(room) + "字节";
    return s + "\n";
}

std::string fits(std::uint64_t left) { return "可以放入文本区域，还剩" + number(left) + "字节。\n"; }

std::string overflows(std::uint64_t over) { return "放不下：比文本区域长" + number(over) + "字节。\n"; }

const char* const written = "转换后的表格已写入输出文件。\n";
const char* const notwritten = "转换后的表格没有写入输出文件：表格中有测试模式读不懂或不能写入的行（见上）。\n";

const char* const accepted =
    "测试模式会写入这个表格。游戏文件未经检查：区域是否在游戏文件之内、是否是游戏的文本，要在测试模式中才能知道。\n";

// The case labels are the plain values of the errorcode constants the callers pass, so the two
// must stay in step. A code without a case still gives a complete line, with the code but no
// reason.
std::string refusal(std::int32_t code) {
    std::string s = "测试模式会拒绝写入（代码" + std::to_string(code) + "）：";
    switch (code) {
    case 9: s += "区域的起始位置为负数或在终止位置之后，这样的区域不在任何游戏文件之内。"; break;
    case 10: s += "转换后的表格比文本区域更长。"; break;
    case 11: s += "文本区域太小，连表头行都放不下，不可能是游戏的文本。"; break;
    case 12: s += "转换后没有任何一行文本。"; break;
    case 13: s += "无法读取该表格。请确认该文件存在、是普通文件并且可以读取。"; break;
    case 15: s += "--pos给出的文件不符合pos.txt的格式。"; break;
    case 17: s += "该表格不是UTF-8编码的文本。"; break;
    case 18: s += "该表格的第一行不是游戏导出的表头。"; break;
    // The reasons for 30, 31 and 32 refer to rows listed above, so the report must print its row
    // lines before this one.
    case 30:
        s +=
            "表格中有不是翻译平台导出格式的行（见上：导出的表格每个字段都用双引号括起来，共6个字段，字段中没有换行），"
            "测试模式只写入它读得懂的行。表格多半是用电子表格另存过的；请用“7rvk-convert --repair 表格 新表格”把它恢复成导出的格式。";
        break;
    case 31:
        s += "表格中有不在文件开头的BOM（U+FEFF）（见上）。请用“7rvk-convert --repair 表格 新表格”去掉它们。";
        break;
    case 32:
        s += "表格中有被电子表格改动过的行（见上）。请用“7rvk-convert --repair 表格 新表格 --against 导出的英文表格”"
             "找出改动之处，在电子表格中改正后再测试。";
        break;
    default: break;
    }
    return s + "\n";
}

namespace {

// Why the output could not be written, in the words of what was being done where the cause
// alone does not say it.
std::string writecausetext(const writeerror& e) {
    // Most causes explain themselves. Refused rights are worded by the step that met them, and the
    // causes none and other leave the switch to be described by the step alone.
    switch (e.cause) {
    case writecause::full: return "磁盘空间不足";
    case writecause::quota: return "磁盘配额已用完";
    case writecause::toolarge: return "文件超过了系统或磁盘允许的大小";
    case writecause::denied:
        if (e.step == writestep::create) return "没有在输出文件所在的文件夹中新建文件的权限";
        if (e.step == writestep::replace) return "没有替换输出文件的权限";
        return "没有写入的权限";
    case writecause::readonly: return "磁盘是只读的";
    case writecause::missing: return "输出文件所在的文件夹不存在";
    case writecause::nametoolong: return "文件名或路径太长";
    case writecause::badname: return "文件名中有系统不允许的字符";
    case writecause::inuse: return "输出文件正被系统或其他程序占用";
    case writecause::device: return "磁盘读写出错";
    case writecause::none:
    case writecause::other: break;
    }
    if (e.step == writestep::create) return "无法在输出文件所在的文件夹中新建文件";
    if (e.step == writestep::replace) return "无法用新文件替换输出文件";
    return "写入时出错";
}

}  // namespace

// A number of 0 means there is no system error to show, so the bracket is left out.
std::string outputfailed(const writeerror& e) {
    std::string s = "无法写入输出文件：" + writecausetext(e);
    if (e.number != 0) s += "（系统错误 " + std::to_string(e.number) + "）";
    return s + "。输出文件未作任何修改。\n";
}

const char* const outputistable = "输出文件就是表格本身，不能覆盖它；请另给一个输出文件。\n";
const char* const outputispos = "输出文件就是--pos给出的区域文件，不能覆盖它；请另给一个输出文件。\n";
const char* const outputisagainst = "输出文件就是--against给出的导出表格，不能覆盖它；请另给一个输出文件。\n";
const char* const outputisgame =
    "输出文件就是游戏文件Data\\sharedassets0.assets，本程序从不写入游戏文件；请另给一个输出文件。\n";
const char* const outputnotfile =
    "输出文件已经存在，但不是普通文件（而是文件夹、管道、套接字或设备），不能写入它；请另给一个输出文件。\n";
const char* const outputisconsole =
    "输出文件就是本程序的标准输出或标准错误所写入的文件，报告正写在其中，不能把表格写入它；请另给一个输出文件。\n";
const char* const outputsystemlink =
    "输出文件是系统为已打开的文件所设的链接（例如/dev/stdout、/dev/fd/1或/proc/self/fd/1），不能把表格写入它；"
    "请另给一个输出文件。\n";
const char* const outputunresolved =
    "输出文件是一个符号链接，但它所指的文件不存在，或者要经过太多的链接（可能成环），无法检查，不能写入它；"
    "请另给一个输出文件，或者让链接指向一个已有的表格。\n";
const char* const outputnottable =
    "输出文件已经存在，但不是表格（既不是空文件，第一行也不是游戏导出的表头），本程序只覆盖表格，不能写入它；"
    "请另给一个输出文件。\n";

const char* const willwrite = "\n测试模式将把转换后的表格写入游戏文件：\n";

// Start and end on a line each in the 0x form, which is the form pos.txt is read in, so this
// output can be saved as that file unchanged.
std::string posfile(std::int64_t start, std::int64_t end) { return hex(start) + "\n" + hex(end) + "\n"; }

// Needs end to be no less than start: the difference is made unsigned and would otherwise show as
// a huge size.
std::string locatedone(std::int64_t start, std::int64_t end, bool windows) {
    return "在游戏文件中找到了游戏的文本：" + hex(start) + "至" + hex(end) + "，共" +
           number(static_cast<std::uint64_t>(end - start)) + "字节。标准输出的两行就是它的区域，存为" +
           (windows ? "7rvktest\\pos.txt" : "7rvktest/pos.txt") + "即可在测试模式中使用。\n";
}

// The region is written in decimal here, unlike the hexadecimal of the other texts, because these
// are values for cmake options. The build id line is left out when no id is known.
std::string releasefacts(const textregion& region, const std::string& digest, const std::string& buildid) {
    std::string s =
        "为这个游戏版本构建汉化包时的参数（cmake -D）：\n  -DRVK_REGION_START=" + std::to_string(region.start) +
        " -DRVK_REGION_END=" + std::to_string(region.end) + "\n  -DRVK_INSTALL_DIGEST=" + digest + "\n";
    if (!buildid.empty()) s += "  -DRVK_GAME_BUILDID=" + buildid + "\n";
    return s +
           "安装后的摘要（-DRVK_RESTORE_DIGEST）：用这个区域在测试模式中安装汉化包的表格，再对游戏文件运行7rvk-digest。\n";
}

// Worded for no match or for several. count may be larger than the list: with 9 matches and 5 in
// found, the 5 are listed and a last line says that only the first 5 are shown.
std::string locatefailed(std::uint64_t count, const std::vector<textregion>& found) {
    if (count == 0)
        return "在游戏文件中没有找到游戏的文本（前面有长度记录的表头行）。请确认给出的是游戏的Data\\sharedassets0.assets。\n";
    std::string s = "在游戏文件中找到了" + number(count) + "处可能是游戏的文本，无法确定是哪一处：\n";
    for (const textregion& r : found) s += "  " + hex(r.start) + "至" + hex(r.end) + "\n";
    if (found.size() < count) s += "  ……（只列出了前" + number(found.size()) + "处）\n";
    return s;
}

const char* const locateunreadable = "无法读取给出的游戏文件。请确认该文件存在、是普通文件并且可以读取。\n";

// A comma is the expected separator and goes unmentioned; only a tab or a semicolon is added to
// the line.
std::string encoding(tableencoding e, char separator) {
    std::string s = "读入的编码：";
    switch (e) {
    case tableencoding::utf8: s += "UTF-8"; break;
    case tableencoding::utf8bom: s += "UTF-8（带BOM，Excel的“CSV UTF-8”）"; break;
    case tableencoding::utf16le: s += "UTF-16 LE（带BOM，Excel的“Unicode文本”）"; break;
    case tableencoding::utf16be: s += "UTF-16 BE（带BOM）"; break;
    case tableencoding::utf16lebare: s += "UTF-16 LE（没有BOM，由其中的零字节认出）"; break;
    case tableencoding::utf16bebare: s += "UTF-16 BE（没有BOM，由其中的零字节认出）"; break;
    case tableencoding::gbk:
        s +=
            "GBK（不是UTF-8，按中文Windows的ANSI编码读入，Excel的“CSV（逗号分隔）”）。注意：GBK中没有的字符"
            "（表情符号、韩文和一些生僻字等）在另存时已经变成了“?”，无法恢复；用--against与导出的英文表格比较可以找出这些行";
        break;
    }
    if (separator == '\t') s += "，字段以制表符分隔";
    if (separator == ';') s += "，字段以分号分隔";
    return s + "\n";
}

namespace {

// Rows of a list as the repair names them: "第5行（ID_UI_5）、第9行……", and a pointer to --all.
std::string rowsnamed(const rowlist& rows) {
    // Returns a phrase without an end mark, so that callers can put their own after it. With two
    // rows kept of 12 found, it ends in 等12行 and the pointer to --all.
    std::string s;
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        s += (i ? "、第" : "第") + number(rows.rows[i]) + "行";
        if (i < rows.ids.size() && !rows.ids[i].empty())
            s += "（" + showfield(rows.ids[i], rows.ids[i].size() == rowlist::keptid) + "）";
    }
    if (rows.rows.size() < rows.count) s += "等" + number(rows.count) + "行；用--all可以列出全部";
    return s;
}

}  // namespace

// The wording follows the encoding the table was read as: broken UTF-8 after a byte-order mark,
// incomplete or unpaired units in the UTF-16 kinds, and for the rest bytes that are neither UTF-8
// nor GBK.
std::string badbytes(tableencoding e, const rowlist& rows) {
    std::string s = "有" + number(rows.count);
    switch (e) {
    case tableencoding::utf8bom: s += "行不是UTF-8编码（尽管文件以UTF-8 BOM开头）"; break;
    case tableencoding::utf16le:
    case tableencoding::utf16be:
    case tableencoding::utf16lebare:
    case tableencoding::utf16bebare: s += "行不是完整的UTF-16文本（缺少字节或有不成对的代理项，文件可能不完整）"; break;
    default: s += "行既不是UTF-8编码也不是GBK编码"; break;
    }
    return s + "（表头为第1行）：" + rowsnamed(rows) + "。\n";
}

const char* const zerobytes =
    "第一行中有零字节，但不是UTF-16的样子，读不出文字。表格多半被保存成了UTF-16以外的某种双字节编码，或者文件已经损坏；"
    "请在电子表格中另存为UTF-8编码的CSV。\n";

// A header of exactly 200 bytes is taken as cut at that length, so this number must match the
// length at which the header is kept. What detail holds depends on why: the separator found, or
// the name of the offending column.
std::string badheader(headerfault why, const std::string& header, const std::string& detail) {
    std::string s = "第一行不是游戏导出的表头：它应当以" + std::string(tablecolumns) +
                    "六个列名开头（以逗号、分号或制表符分隔，带或不带引号）。找到的是：" +
                    showfield(header, header.size() == 200) + "\n";
    switch (why) {
    case headerfault::separator:
        // showline is used because a separator may be a control character or a stray byte, which
        // it spells out as an escape such as \x01.
        s += "六个列名之间的分隔符是“" + showline(detail) +
             "”，--repair只读逗号、分号和制表符分隔的表格；请另存为逗号分隔的CSV。\n";
        break;
    case headerfault::gamecolumn:
        s += "六个列名之后的列“" + showfield(detail, false) +
             "”也是游戏的列名，无法分辨哪一列是游戏的；请删去或改名多出的这一列。\n";
        break;
    case headerfault::before:
        s += "六个列名之前还有别的列（第一列是“" + showfield(detail, false) +
             "”）；请删去它们，让NumberId成为第一列。\n";
        break;
    case headerfault::none:
    case headerfault::other: break;
    }
    return s;
}

std::string wrongfields(const rowlist& rows) {
    return "有" + number(rows.count) + "行的字段数与表头不符（表头为第1行）：" + rowsnamed(rows) +
           "。多出的字段多半来自表格右边多出的列，缺少的字段多半是行被截断了；请在电子表格中改正后重新保存。\n";
}

std::string unclosed(std::uint64_t row) {
    return "第" + number(row) +
           "行中的双引号直到文件末尾都没有闭合（表头为第1行）。请在该行中补上右引号，或删去多余的引号。\n";
}

// Either list may be empty and is then passed over; the closing advice is given in any case, so
// this is meant for a table that has at least one such row.
std::string changedrows(const rowlist& empty, const rowlist& number) {
    std::string s;
    if (empty.count > 0)
        s += "有" + texts::report::number(empty.count) +
             "行的六个字段都是空的（多半是在电子表格中按Delete清空了整行）：" + rowsnamed(empty) + "。\n";
    if (number.count > 0)
        s += "有" + texts::report::number(number.count) +
             "行的NumberId不是整数（多半是电子表格把它改写成了116.0、1.2E+19这样的数，或者清空了它）：" +
             rowsnamed(number) + "。\n";
    return s +
           "这些改动无法自动还原。请用“7rvk-convert --repair 另存的表格 新表格 --against 导出的英文表格”与导出的表格"
           "比较，找出所有改动之处，在电子表格中改正后重新保存。\n";
}

const char* const notrepaired = "无法修复这个表格，没有写入任何文件。\n";

std::string repaired(std::uint64_t rows) { return "修复的行：" + number(rows) + "\n"; }

std::string linebreaks(const rowlist& rows) {
    return "有" + number(rows.count) + "行的字段中有换行，已改为游戏的换行写法\\n（反斜杠和n两个字符）：" +
           rowsnamed(rows) + "\n";
}

std::string bomdropped(const rowlist& rows) {
    return "有" + number(rows.count) + "行中有不在文件开头的BOM（U+FEFF），已去掉：" + rowsnamed(rows) + "\n";
}

std::string notesdropped(const std::vector<std::string>& notes) {
    std::string s = "表头之后多出的" + number(notes.size()) + "列不是游戏的列（多半是译者的备注），已去掉：";
    for (std::size_t i = 0; i < notes.size(); ++i) s += (i ? "、“" : "“") + showfield(notes[i], false) + "”";
    return s + "\n";
}

std::string repairwritten(bool intestfolder) {
    std::string s =
        "修复后的表格已写入输出文件，格式与翻译平台导出的相同（UTF-8编码，CR LF换行，每个字段都带双引号）。";
    if (intestfolder)
        return s + "它就是7rvktest文件夹中的English.csv，可以用“7rvk-convert 输出文件”检查它，然后直接测试。\n";
    return s + "可以用“7rvk-convert 输出文件”检查它，再把它作为English.csv放进7rvktest文件夹。\n";
}

const char* const exportunreadable =
    "无法读取--against给出的导出表格。请确认该文件存在、是普通文件并且可以读取。没有写入任何文件。\n";
const char* const exportrefused =
    "--against给出的文件不是可以读取的导出表格（见上），无法比较，没有写入任何文件。请给出从翻译平台导出的英文表格。\n";
const char* const againstrefused =
    "与导出的表格不符：除了Text列以外，每一行都必须与导出时相同（见上），没有写入任何文件。请在电子表格中改正这些单元格"
    "（或从导出的表格中复制回来）后重新保存，再运行一次。\n";

const char* const repairunreadable = "无法读取该表格。请确认该文件存在、是普通文件并且可以读取。\n";

// The shift turns bytes into whole MiB, rounding down: 67108864 gives 64. A limit that is no
// multiple of 1048576 would be shown too small.
std::string toolarge(std::uint64_t most, bool repair) {
    return "该文件超过" + number(most >> 20) + " MiB，不可能是测试表格，" + (repair ? "没有修复。\n" : "没有转换。\n");
}

}  // namespace texts::report

namespace {

namespace report = texts::report;

// The lines on the rows kept and dropped, which the report and test mode's summary share.
std::string rowlines(const convertstats& s, bool all) {
    // The first three counts are printed even when they are 0, so that the reader sees them
    // confirmed; the other lines appear only when there is something to tell.
    std::string r = report::rows(s.rows);
    r += report::voiceover(s.voiceover);
    r += report::rowsline(report::notexportrows, s.notexport, all);
    if (s.unquoted > 0) r += report::unquoted(s.unquoted);
    if (s.emptyrows.count > 0) r += report::rowsline(report::emptyrows, s.emptyrows, all);
    if (s.badnumber.count > 0) r += report::rowsline(report::badnumbers, s.badnumber, all);
    if (s.bominside.count > 0) r += report::rowsline(report::bomrows, s.bominside, all);
    return r;
}

// How the converted table fits the region.
std::string fitline(const tablecheck& c) {
    // An invalid region has a room of 0, and measuring against it would report an overflow that
    // says nothing about the table.
    if (!regionvalid(c.region)) return {};
    const std::uint64_t size = c.stats.size, room = c.room();
    // The comparison comes first because both numbers are unsigned and the wrong subtraction would
    // wrap around. A table of 90 bytes in a room of 100 leaves 10; one of exactly 100 fits with 0
    // left.
    return size <= room ? report::fits(room - size) : report::overflows(size - room);
}

std::string regionline(const tablecheck& c, const char* from) {
    return report::region(c.region.start, c.region.end, from, regionvalid(c.region), c.room());
}

// The region lines: the region the table is measured against and how it fits.
std::string regionlines(const tablecheck& c, bool fit) {
    if (c.posrefusal.code) return report::posrefused(c.posrefusal);  // no region to measure the table against
    // A --pos file that could not be read falls back to the built-in region, so the notice is
    // followed by the built-in region's line.
    std::string r = c.from == regionsource::posunreadable ? report::posunreadable : "";
    r += regionline(c, c.from == regionsource::posfile ? report::posregion : report::builtinregion);
    return fit ? r + fitline(c) : r;
}

}  // namespace

std::string showfield(const std::string& bytes, bool cut) {
    // U+FEFF shows as nothing, or as a question mark in GBK: it is named where it stands.
    if (bytes.find("\xEF\xBB\xBF") != std::string::npos) {
        std::string named;
        // Each turn shows the piece before the next mark and then names the mark, so a, the mark
        // and b become a<U+FEFF>b. The pieces hold no mark themselves, which ends the recursion
        // after one level. Only the last piece can have been cut, so only it is passed on with
        // cut.
        for (std::size_t at = 0;;) {
            const std::size_t mark = bytes.find("\xEF\xBB\xBF", at);
            named += showfield(bytes.substr(at, mark - at), cut && mark == std::string::npos);
            if (mark == std::string::npos) return named;
            named += "<U+FEFF>";
            at = mark + 3;
        }
    }
    std::string_view b = bytes;
    if (cut) {
        // Kept up to a count of bytes: a character cut there is left out, not shown as bytes.
        for (std::size_t back = 1; back <= 3 && back <= b.size(); ++back) {
            const auto lead = static_cast<unsigned char>(b[b.size() - back]);
            // Continuation bytes are stepped over to reach the byte that begins the last
            // character, at most three back; four bytes or more of them leave the text as it is.
            if ((lead & 0xC0) == 0x80) continue;
            // The lead byte tells how long the character should be. A text ending in E6 B1 finds
            // E6 at back 2, which needs 3 bytes, so both are removed; with all three bytes there,
            // 3 is not more than 3 and the character stays.
            const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need > back) b.remove_suffix(back);
            break;
        }
    }
    return showntext(b);
}

std::string showline(const std::string& bytes) {
    std::string s;
    for (const char c : bytes) {
        // Made unsigned because a byte from 0x80 up may be negative as a char, which would pass
        // the range test wrongly and print as more than two hexadecimal digits.
        const auto b = static_cast<unsigned char>(c);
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

// Puts the check's report together: first line, notices on the header and encoding, row counts,
// size, region, output file, and the verdict last. outputwritten wins over outputdropped when both
// are set.
std::string reportof(const tablecheck& c, bool outputwritten, bool all, bool outputdropped) {
    // Without an opened table the statistics and the region say nothing, so the refusal is the
    // whole report.
    if (!c.opened) return report::refusal(errorcode::testtable);
    const convertstats& s = c.stats;
    const std::string verdict = c.refusal ? report::refusal(c.refusal) : std::string(report::accepted);
    if (utf16table(s)) {
        // Read as bytes, a UTF-16 table's lines and fields say nothing.
        std::string r = report::notutf8(s.badutf8, true) + regionlines(c, false);
        return r + (outputwritten ? report::written : outputdropped ? report::notwritten : "") + verdict;
    }
    // The CR of a CR LF that ends the first line, and the byte-order mark before it, are no
    // part of what it says.
    std::string first = s.header;
    std::uint64_t bytes = s.headerbytes;
    // Worked out before anything is taken off first, since it compares the kept bytes with the
    // length of the whole line.
    const bool whole = bytes == first.size();
    // A CR at the end belongs to a CR LF only if an LF did end the line and the line was kept
    // whole; at a cut it would be an ordinary byte of the line.
    if (whole && s.headerended && !first.empty() && first.back() == '\r') first.pop_back();
    if (s.bom) first.erase(0, 3), bytes -= 3;
    std::string r = report::firstline(showfield(first, !whole), bytes, whole);
    if (s.bom) r += report::bom;
    // With no LF in the file the CRs are probably its line ends, which calls for other advice than
    // CRs inside a first line that does end.
    if (!s.headerended && s.headercr > 0) {
        r += report::onelinefile(s.headercr);
    } else if (s.headercr > 0) {
        r += report::headercr(s.headercr);
    }
    // A file without any line is not told that its header is wrong.
    if (s.lines > 0 && !s.exportheader) r += report::noheader;
    if (s.badutf8.count > 0) r += report::notutf8(s.badutf8, false);
    r += rowlines(s, all);
    if (s.blank > 0) r += report::blanklines(s.blank);
    r += report::size(s.size);
    r += regionlines(c, true);
    if (outputwritten)
        r += report::written;
    else if (outputdropped)
        r += report::notwritten;
    return r + verdict;
}

std::string repairreportof(const repairresult& r, bool held) {
    std::string s = report::encoding(r.encoding, r.separator);
    // A refused table is not repaired in any case; one whose only trouble is changed rows is
    // stopped only when held is false. Every fault found is reported, so that the user can mend
    // them in one go.
    if (r.refused() || (r.changed() && !held)) {
        if (r.badbytes.count > 0) s += report::badbytes(r.encoding, r.badbytes);
        if (r.zerobytes) s += report::zerobytes;
        if (r.badheader != headerfault::none) s += report::badheader(r.badheader, r.header, r.headerdetail);
        if (r.wrongfields.count > 0) s += report::wrongfields(r.wrongfields);
        if (r.unclosed > 0) s += report::unclosed(r.unclosed);
        // Reached without a refusal, this branch can only mean changed rows, so changedrows has
        // something to name.
        if (!r.refused()) s += report::changedrows(r.emptyrows, r.badnumber);
        return s + report::notrepaired;
    }
    s += report::repaired(r.rows.size());
    if (!r.notes.empty()) s += report::notesdropped(r.notes);
    if (r.bominside.count > 0) s += report::bomdropped(r.bominside);
    if (r.breaks.count > 0) s += report::linebreaks(r.breaks);
    if (r.blank > 0) s += report::blanklines(r.blank);
    return s;
}

namespace {

// A value as the report shows it: in quotes, or named as empty.
std::string value(const std::string& v) {
    if (v.empty()) return "（空）";
    // Longer values are cut to 80 bytes and marked with dots; the cut may fall inside a character,
    // so showfield is told of it and drops the incomplete part.
    return "“" + showfield(v.size() > 80 ? v.substr(0, 80) : v, v.size() > 80) + (v.size() > 80 ? "……" : "") + "”";
}

}  // namespace

std::string againstreport(const againstresult& a, const std::string& exportname, bool all) {
    std::string s = "与导出的表格比较（" + showfield(exportname, false) + "）：";
    if (!a.differs()) {
        s += "除了Text列以外，每一行都与导出时相同。\n";
    } else {
        s += "有" + std::to_string(a.rows) + "行与导出时不同（表头为第1行，行号是另存的表格中的）：\n";
        for (const tablediff& d : a.diffs) {
            const std::string id = d.id.empty() ? std::string() : "（" + showfield(d.id, false) + "）";
            // A column of -1 marks an exported row that is gone: row is the place in the saved
            // table before which it is missing, exportrow its number in the export. A column of -2
            // marks a row the export does not have. Other values are used as an index into
            // tablecolumnnames and must lie within it.
            if (d.column == -1) {
                s += "  第" + std::to_string(d.row) + "行之前：少了导出表格的第" + std::to_string(d.exportrow) + "行" +
                     id + "，这一行被删除了\n";
            } else if (d.column == -2) {
                s += "  第" + std::to_string(d.row) + "行" + id + "：导出的表格中没有这一行\n";
            } else {
                s += "  第" + std::to_string(d.row) + "行" + id + "的" +
                     std::string(tablecolumnnames[static_cast<std::size_t>(d.column)]) + "：导出时是" +
                     value(d.exported) + "，现在是" + value(d.saved) + "\n";
            }
        }
        // The remainder is counted in rows, not in entries of diffs: with three rows more than
        // keptrows, it says that 3 others differ.
        if (!all && a.rows > againstresult::keptrows)
            s += "  另有" + std::to_string(a.rows - againstresult::keptrows) + "行不同；用--all可以列出全部\n";
    }
    // These two notes concern the Text column, which the comparison above leaves out, so they are
    // given even when no row differs.
    if (a.emptytext.count > 0) s += "注意：" + report::rowsline("Text是空的、而英文不是空的行", a.emptytext, false);
    if (a.lostchars.count > 0)
        s += "注意：" +
             report::rowsline("Text中有“?”、而英文中没有的行（多半是GBK中没有的字符在另存时变成了“?”，请改回原来的字）",
                              a.lostchars, false);
    return s;
}

// A shorter report for test mode before it writes: region, rows, size and fit, without the lists
// of faulty rows or a verdict. posfile only chooses the name given as the region's source; the
// region itself comes from c.
std::string testsummary(const tablecheck& c, bool posfile) {
    std::string r = report::willwrite;
    r += regionline(c, posfile ? report::testposregion : report::builtinregion);
    r += report::rows(c.stats.rows) + report::voiceover(c.stats.voiceover);
    return r + report::size(c.stats.size) + fitline(c);
}

}  // namespace rvk
