/*
 * Supplies the console's Chinese wording and prints none of it; callers stream the fixed strings
 * and the ones built here. The installer's driver gets its failure text from message(), which
 * chooses by error code and, for some codes, by mode. The converter's report is put together from
 * separate pieces, with counts and positions formatted by the number and hex helpers. No state is
 * kept between calls.
 */
#include "console/messages.h"

#include <cstdio>
#include <vector>

#include "textpatch/textregion.h"

namespace rvk {

namespace texts {
const char* const installprompt =
    "游戏文件MD5校验失败，这可能是由于游戏版本不同，或是已经安装了汉化包引起的。强行安装可能破环游戏文件，是否继续安装？（Y/N）:";
const char* const restoreprompt =
    "游戏文件MD5校验失败，这可能是由于游戏版本不同、未安装汉化包或是安装了其他版本汉化包引起的。强行卸载汉化可能破环游戏文件，是否继续卸载？（Y/N）:";
const char* const menureprompt = "\t无效的选项，请重新选择：";
const char* const answerreprompt = "无效的选项，请重新选择：";
const char* const checking = "正在校验游戏文件完整性，请稍候...\n";
const char* const done = "\n完成！按任意键退出！\n";
const char* const exitprompt = "\n按任意键退出程序……";
}  // namespace texts

namespace {

// How pos.txt must be written, with the built-in start as the example.
std::string posform() {
    // The example comes from a default textregion, so it follows the built-in start if that
    // changes. A 64-bit value needs at most 16 hexadecimal digits, and the 0x stands in the text
    // around it.
    char start[32];
    std::snprintf(start, sizeof start, "%llx", static_cast<unsigned long long>(textregion{}.start));
    return std::string("请检查7rvktest\\pos.txt：起始位置和终止位置须写成以0x开头的十六进制数（例如0x") + start +
           "），二者以换行隔开。";
}

}  // namespace

// Only codes 9, 10, 11 and 14 look at testmode; codes 12 and 13 name the tester's table in either
// mode.
std::string message(std::int32_t code, bool testmode) {
    switch (code) {
    case 1: return "调取汉化资源文件失败，请检查汉化包是否受损。";
    case 2: return "访问游戏文件失败，请确认本程序已经放在Tarvessa文件夹下，并且游戏文件没有被其他程序占用。";
    case 3: return "释放文件因未知原因失败。";
    case 4: return "未能正确读取日志文件，无法确定汉化是否成功完成。";
    case 5:
        return "汉化安装已完成，但安装过程中出现了一些错误，因此不能确定是否成功。\n在7rvk.log文件中有关于错误的更详细的信息。";
    case 6: return "尝试删除文件因未知原因失败。";
    case 7: return "备份英文文件失败。";
    case 8: return "重命名文件失败，未能还原英文文件。";
    case 9:
        // In test mode the positions can come from pos.txt, so the tester is told how to write it;
        // a player is pointed to the game version instead.
        if (testmode) return "pos.txt给出的区域超出了游戏文件的范围，游戏文件未作任何修改。" + posform();
        return "游戏文件中的文本区域超出了文件的范围，游戏文件未作任何修改。这可能是由于游戏版本不同，请确认游戏版本与本汉化包相符。";
    case 10:
        if (testmode)
            return "转换后的汉化文本比文本区域更长，游戏文件未作任何修改。请检查7rvktest\\English.csv的大小，或在pos.txt中给出足够大的区域。";
        return "汉化文本比游戏文件中的文本区域更长，游戏文件未作任何修改。请确认汉化包的文本与游戏版本相符。";
    case 11:
        if (testmode) return "pos.txt给出的位置上没有找到游戏的文本，游戏文件未作任何修改。" + posform();
        return "游戏文件中预定的位置上没有找到游戏的文本，游戏文件未作任何修改。这可能是由于游戏版本不同，请确认游戏版本与本汉化包相符。";
    case 12:
        return "7rvktest\\English.csv转换后没有任何一行文本，游戏文件未作任何修改。请检查该文件的内容，以及它的换行符是否为CR LF或LF。";
    case 13: return "无法读取7rvktest\\English.csv，游戏文件未作任何修改。请确认该文件存在、是普通文件并且可以读取。";
    case 14:
        // The tester must move the 7rvktest folder away first: while it exists the menu does not
        // accept choice 2, the restore.
        if (testmode)
            return "写入游戏文件时发生错误（例如磁盘空间不足），游戏文件可能已被部分修改。请排除问题后移走7rvktest文件夹，重新运行本程序并选择2（还原游戏英文），即可恢复游戏的英文文本。";
        return "写入游戏文件时发生错误（例如磁盘空间不足），游戏文件可能已被部分修改。请排除问题后重新运行本程序并选择2（还原游戏英文），即可恢复游戏的英文文本。";
    default: return "汉化包安装程序发生了未知的错误，错误代码为：" + std::to_string(code);
    }
}

// ---- The translator's check (7rvk-convert) -------------------------------------------------

namespace texts::report {

namespace {

std::string number(std::uint64_t n) { return std::to_string(n); }

// A position as pos.txt writes it.
std::string hex(std::int64_t v) {
    char s[32];
    // The subtraction is done unsigned because negating the lowest int64 value would overflow. For
    // -16 the cast gives 2^64 - 16, and 0 minus that wraps to 16, printed as -0x10.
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
    // The list may hold fewer numbers than n. With n = 25 and 20 numbers kept, the text says they
    // are the first 20; with n = 2 and both kept, it just lists them.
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

// The wording speaks of n further lines, so the count must leave out the first line, which
// headercr reports.
std::string crlines(std::uint64_t n) {
    return "注意：另有" + number(n) +
           "行中含有不在行尾的CR（回车符）。测试模式只按LF（包括CR LF）分行，CR之后的内容不会成为新的一行。\n";
}

std::string size(std::uint64_t bytes) { return "转换后的大小：" + number(bytes) + "字节\n"; }

const char* const posunreadable = "无法读取--pos给出的文件；与测试模式在没有pos.txt时一样，使用内置区域。\n";

// The size is added only when valid is true; otherwise room is ignored and just the two positions
// are shown, a negative one with its sign.
std::string region(std::int64_t start, std::int64_t end, bool posfile, bool valid, std::uint64_t room) {
    std::string s = "文本区域：" + hex(start) + "至" + hex(end) + (posfile ? "（--pos给出的文件）" : "（内置区域）");
    if (valid) s += "，共" + number(room) + "字节";
    return s + "\n";
}

// Takes the difference, not the two sizes. It is unsigned, so the caller must first see which is
// larger and use overflows for a table that is too long.
std::string fits(std::uint64_t left) { return "可以放入文本区域，还剩" + number(left) + "字节。\n"; }

std::string overflows(std::uint64_t over) { return "放不下：比文本区域长" + number(over) + "字节。\n"; }

const char* const written = "转换后的表格已写入输出文件。\n";

const char* const accepted =
    "测试模式会写入这个表格。游戏文件未经检查：区域是否在游戏文件之内、是否以游戏的文本开头，要在测试模式中才能知道。\n";

// These texts forecast what test mode would do, so they are worded apart from message(). A code
// without a case still gives a complete line, with the number but no reason.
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

// ---- end of the translator's check ------------------------------------------------------------

}  // namespace rvk
