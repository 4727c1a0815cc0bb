#include "texts/messages.h"

#include <cstdio>

#include "platform/showntext.h"
#include "textpatch/regionfile.h"
#include "textpatch/tablecheck.h"
#include "textpatch/textregion.h"
#include "texts/report.h"

namespace rvk {

namespace texts {
const char* const installprompt =
    "游戏文件MD5校验失败，这可能是由于游戏版本不同，或是已经安装了汉化包引起的。强行安装可能破环游戏文件，是否继续安装？（Y/N）:";
const char* const restoreprompt =
    "游戏文件MD5校验失败，这可能是由于游戏版本不同、未安装汉化包或是安装了其他版本汉化包引起的。强行卸载汉化可能破环游戏文件，是否继续卸载？（Y/N）:";
const char* const menureprompt = "\t无效的选项，请重新选择：";
const char* const answerreprompt = "无效的选项，请重新选择：";
const char* const checking = "正在校验游戏文件完整性，请稍候...\n";

namespace {

std::string progress(const char* done, std::int64_t read, std::int64_t length) {
    constexpr std::int64_t mb = 1000000;
    const std::int64_t share = length > 0 ? read * 100 / length : 0;
    return done + std::to_string(share) + "%（" + std::to_string(read / mb) + " MB / " + std::to_string(length / mb) +
           " MB）";
}

}  // namespace

std::string checkprogress(std::int64_t read, std::int64_t length) { return progress("已校验", read, length); }
std::string searchprogress(std::int64_t read, std::int64_t length) { return progress("已查找", read, length); }
const char* const done = "\n完成！按任意键退出！\n";
const char* const exitprompt = "\n按任意键退出程序……";
const char* const alreadyinstalled =
    "\n汉化已经安装：游戏文件中已经是本汉化包的中文文本，无需再次安装，游戏文件未作任何修改。按任意键退出！\n";
const char* const alreadyenglish =
    "\n游戏已经是英文：游戏文件中已经是游戏原有的英文文本，无需还原，游戏文件未作任何修改。按任意键退出！\n";

namespace {
std::string hexregion(const textregion& region) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%llx至0x%llx", static_cast<unsigned long long>(region.start),
                  static_cast<unsigned long long>(region.end));
    return text;
}
}  // namespace

std::string movedenglish(const textregion& region, const std::string& release) {
    return "游戏已经更新过了" + release +
           "，但游戏文件中的英文文本与本汉化包对应的版本一字不差，只是随着更新移到了文件中的另一个位置（" +
           hexregion(region) + "），汉化包会安装到那里。\n";
}

std::string movedinstalled(const textregion& region, const std::string& release) {
    return "游戏已经更新过了" + release + "，本汉化包安装的中文文本随着更新移到了游戏文件中的另一个位置（" +
           hexregion(region) + "），英文文本会还原到那里。\n";
}

namespace {
// The calendar date of a day counted from 1970-01-01 (the proleptic Gregorian calendar).
void civil(std::int64_t days, std::int64_t& y, unsigned& m, unsigned& d) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}
}  // namespace

std::string gamerelease(const std::string& buildid, std::int64_t lastupdated, const std::string& packbuild) {
    std::string text = "（已安装的是Steam版本" + buildid;
    if (lastupdated > 0) {
        std::int64_t y = 0;
        unsigned m = 0, d = 0;
        civil(lastupdated / 86400, y, m, d);
        text += "，" + std::to_string(y) + "年" + std::to_string(m) + "月" + std::to_string(d) + "日更新";
    }
    if (!packbuild.empty()) text += "；本汉化包对应的是版本" + packbuild;
    return text + "）";
}

const char* const testwayback =
    "测试完毕后要恢复英文：删除7rvktest文件夹，再运行本程序并选择2。如果测试的游戏版本不是本汉化包对应的版本（pos.txt给出的不是内置的区域），选择2会被拒绝，这时请在Steam的库中右键点击Tarvessa，选择“属性”→“已安装文件”→“验证游戏文件的完整性”，游戏就会恢复原样（英文）。\n";

namespace {
const char* const notinworkingfolder = "当前文件夹中没有游戏文件Data\\sharedassets0.assets。\n";
}

std::string foundfolder(const std::string& folder) {
    return std::string(notinworkingfolder) + "找到游戏文件夹：" + folder + "\n是否使用这个文件夹？（Y/N）:";
}

std::string foundfolders(const std::vector<std::string>& folders) {
    std::string text = std::string(notinworkingfolder) + "找到了以下几个游戏文件夹：\n";
    // Shown numbers start at 1 because the question keeps 0 for "none of these"; a typed k
    // therefore stands for folders[k - 1], and the order of the list must not change between
    // question and answer.
    for (std::size_t i = 0; i < folders.size(); ++i) text += "\t" + std::to_string(i + 1) + "：" + folders[i] + "\n";
    return text + "请键入要使用的文件夹的编号并回车（0：都不使用）：";
}

const char* const folderreprompt = "无效的编号，请重新输入：";

std::string notanswering(const std::string& place) { return place + "（没有响应，已跳过）"; }

std::string missinglibrary(const std::string& place) { return place + "（不存在，可能是SD卡或移动硬盘没有插入）"; }

std::string programindata(const std::string& place) {
    return place + "（本程序在游戏的Data文件夹中，请把它移到上一级文件夹中再运行）";
}
}  // namespace texts

namespace {

// How pos.txt must be written, with the built-in start as the example.
std::string posform() {
    char start[32];
    // A default-made textregion holds the built-in region, so the example follows that region when
    // it changes. A 64-bit value takes at most 16 hexadecimal digits, which the buffer holds with
    // its end mark.
    std::snprintf(start, sizeof start, "%llx", static_cast<unsigned long long>(textregion{}.start));
    return std::string("请检查7rvktest\\pos.txt：起始位置和终止位置须写成以0x开头的十六进制数（例如0x") + start +
           "），二者以换行隔开。";
}

// How a table that a spreadsheet saved is taken back into the export form.
const std::string repairway =
    "用“7rvk-convert --repair English.csv 新表格.csv”把它恢复成翻译平台导出的格式，再用新表格替换English.csv。";

// The way back to the game as Steam has it, for a file the installer cannot or will not mend.
const char* const steamverify =
    "要让游戏恢复原样（英文），请在Steam的库中右键点击Tarvessa，选择“属性”→“已安装文件”→“验证游戏文件的完整性”。";

// Outside test mode: the game's text asset has another length than the pack's release.
std::string updatedtext(const errortype& e) {
    std::string s = "游戏文件中文本的长度";
    if (e.number > 0) s += "（" + std::to_string(e.number) + "字节）";
    // Where the installed build is known, it says that the game was updated, and which build it is.
    s += "与本汉化包对应的游戏版本不同，";
    s += e.release.empty() ? "游戏多半已经更新过了" : "游戏已经更新过了" + e.release;
    return s + "；强行写入会损坏游戏文件，因此游戏文件未作任何修改。请等待汉化组发布与这个游戏版本相符的汉化包。" +
           steamverify;
}

std::string regionrecordtext(const errortype& e) {
    std::string s = "pos.txt给出的区域不是游戏的文本，游戏文件未作任何修改：";
    // A negative number is checktextasset's mark that there is no room for a length record before
    // the start, and detail is then empty. Otherwise number is the recorded length and detail the
    // end it leads to, already written as 0x and digits.
    if (e.number < 0)
        s += "起始位置之前没有存放文本长度的4个字节。";
    else
        s += "起始位置之前记录的文本长度是" + std::to_string(e.number) + "字节，由此终止位置应为" + e.detail + "。";
    return s + "请改正7rvktest\\pos.txt；对游戏文件运行“7rvk-convert --locate 游戏文件”可以找出正确的区域。";
}

// A path as a POSIX shell takes it for one word, shown: in single quotes, each quote inside it
// written '\'' (the quotes closed, a quote escaped, the quotes opened again).
std::string shellword(const std::string& path) {
    std::string word = "'";
    for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return showntext(word + "'");
}

// No rights to the game file, or its read-only mark, under POSIX rules: the commands on the file
// where its path is known (the player may have started the program anywhere), else on the
// relative path the game's folder has it under.
std::string posixdenied(const std::string& path) {
    if (path.empty())
        return "没有访问游戏文件的权限，游戏文件未作任何修改。请确认运行本程序的用户是游戏文件的所有者，并且对游戏文件有读写权限、对它所在的文件夹有访问权限（可用“ls -l Data/sharedassets0.assets”查看，用“chmod u+rw”修改），然后重新运行本程序。";
    const std::string file = shellword(path);
    return "没有访问游戏文件的权限，游戏文件未作任何修改。请确认运行本程序的用户是游戏文件的所有者，并且对游戏文件有读写权限、对它所在的文件夹有访问权限（在终端中用下面第一条命令查看，用第二条命令修改），然后重新运行本程序：\n\tls -l " +
           file + "\n\tchmod u+rw " + file + "\n";
}

std::string posixreadonly(const std::string& path) {
    if (path.empty())
        return "游戏文件是只读的，游戏文件未作任何修改。请给游戏文件加上写权限（例如“chmod u+w Data/sharedassets0.assets”）；如果游戏所在的磁盘是以只读方式挂载的，请以读写方式重新挂载，然后重新运行本程序。";
    return "游戏文件是只读的，游戏文件未作任何修改。请在终端中运行下面的命令给游戏文件加上写权限（如果游戏所在的磁盘是以只读方式挂载的，请以读写方式重新挂载），然后重新运行本程序：\n\tchmod u+w " +
           shellword(path) + "\n";
}

// Folders one a line, each on a line of its own after a tab.
std::string tabbed(const std::string& folders) {
    std::string text;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = folders.find('\n', from);
        // Without a further line feed end is npos, and substr cuts the oversized count down to the
        // rest of the string, so the last folder needs no line feed after it. "A\nB" becomes two
        // lines, each with a tab before it and a line feed after it.
        text += "\t" + folders.substr(from, end - from) + "\n";
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return text;
}

// The folders looked in, one a line in detail.
std::string nogamefolder(const std::string& folders) {
    std::string text = "没有找到游戏文件Data\\sharedassets0.assets。";
    // The list may be empty, and tabbed would turn an empty string into a line with a lone tab, so
    // the heading and the list are left out together.
    if (!folders.empty()) text += "已经找过以下文件夹：\n" + tabbed(folders);
    return text +
           "请把本程序放到Tarvessa文件夹（其中有Data文件夹）中再运行。在Steam的库中右键点击Tarvessa，选择“管理”→“浏览本地文件”，打开的就是这个文件夹。如果本程序还在压缩包里，请先把它解压出来再运行。";
}

}  // namespace

std::string posfaulttext(const posfault& f) {
    const std::string line = "第" + std::to_string(f.line) + "行：";
    // The excerpt comes from a file of unknown encoding, so showline turns whatever is not
    // printable ASCII into escapes before it enters the message. The faults of the file as a whole
    // use neither this nor the line number.
    const std::string here = "“" + showline(f.excerpt) + "”";
    switch (f.what) {
    case posfault::unreadable: return "该文件无法读取（它可能是文件夹，或者没有读取权限）。";
    case posfault::toolong: return "该文件太长，不是pos.txt。";
    case posfault::utf16: return "该文件是UTF-16编码（记事本的“Unicode”）；请改用ANSI或UTF-8编码保存。";
    case posfault::startform: return line + "起始位置应以0x开头，这里却是" + here + "。";
    case posfault::startdigits: return line + "起始位置的0x之后没有十六进制数字：" + here + "。";
    case posfault::starttoolarge: return line + "起始位置" + here + "超过了16位十六进制数字，或者太大。";
    case posfault::separator: return line + "起始位置之后应是空格或换行，这里却是" + here + "。";
    case posfault::oneonly: return "文件在起始位置之后就结束了，缺少终止位置。";
    case posfault::endform: return line + "终止位置应以0x开头，这里却是" + here + "。";
    case posfault::enddigits: return line + "终止位置的0x之后没有十六进制数字：" + here + "。";
    case posfault::endtoolarge: return line + "终止位置" + here + "超过了16位十六进制数字，或者太大。";
    case posfault::extra: return line + "终止位置之后还有别的内容：" + here + "；文件中只能有两个数字。";
    }
    // Reached when the record names none of the faults above; the regionfile message then goes
    // straight on to posform's advice.
    return {};
}

namespace {

// The text of a failure record, with what it names besides, but without its code; empty for a
// code without a text of its own.
std::string recordtext(const errortype& e, bool testmode, filerules rules) {
    const bool windows = rules == filerules::windows;
    switch (e.code) {
    case errorcode::resource: return "调取汉化资源文件失败，请检查汉化包是否受损。";
    case errorcode::gamefile:
        return "访问游戏文件失败，请确认本程序已经放在Tarvessa文件夹下，并且游戏文件没有被其他程序占用。";
    case errorcode::extractfailed: return "释放文件因未知原因失败。";
    case errorcode::logunreadable: return "未能正确读取日志文件，无法确定汉化是否成功完成。";
    case errorcode::logerrors:
        return "汉化安装已完成，但安装过程中出现了一些错误，因此不能确定是否成功。\n在7rvk.log文件中有关于错误的更详细的信息。";
    case errorcode::deletefailed: return "尝试删除文件因未知原因失败。";
    case errorcode::backupfailed: return "备份英文文件失败。";
    case errorcode::renamefailed: return "重命名文件失败，未能还原英文文件。";
    case errorcode::regionoutside:
        if (testmode) return "pos.txt给出的区域超出了游戏文件的范围，游戏文件未作任何修改。" + posform();
        return std::string(
                   "游戏文件中的文本区域超出了文件的范围，游戏文件未作任何修改。这可能是由于游戏版本不同，请确认游戏版本与本汉化包相符。") +
               steamverify;
    case errorcode::texttoolong:
        if (testmode)
            return "转换后的汉化文本比文本区域更长，游戏文件未作任何修改。请检查7rvktest\\English.csv的大小，或在pos.txt中给出足够大的区域。";
        return std::string(
                   "汉化文本比游戏文件中的文本区域更长，游戏文件未作任何修改。请确认汉化包的文本与游戏版本相符。") +
               steamverify;
    case errorcode::notatable:
        if (testmode) return "pos.txt给出的位置上没有找到游戏的文本，游戏文件未作任何修改。" + posform();
        return std::string(
                   "游戏文件中预定的位置上没有找到游戏的文本，游戏文件未作任何修改。这可能是由于游戏版本不同，请确认游戏版本与本汉化包相符。") +
               steamverify;
    case errorcode::testtable:
        return "无法读取7rvktest\\English.csv，游戏文件未作任何修改。请确认该文件存在、是普通文件并且可以读取。";
    case errorcode::partwritten:
        if (testmode)
            return "写入游戏文件时发生错误（例如磁盘空间不足），游戏文件可能已被部分修改。请排除问题后移走7rvktest文件夹，重新运行本程序并选择2（还原游戏英文），即可恢复游戏的英文文本。";
        return "写入游戏文件时发生错误（例如磁盘空间不足），游戏文件可能已被部分修改。请排除问题后重新运行本程序并选择2（还原游戏英文），即可恢复游戏的英文文本。";
    case errorcode::noheader:
        return "7rvktest\\English.csv的第一行不是游戏导出的表头（" + std::string(tablecolumns) +
               "），游戏文件未作任何修改。请使用从翻译平台导出的表格，详情可用7rvk-convert查看。";
    case errorcode::regionfile:
        return "7rvktest\\pos.txt的内容不符合格式，游戏文件未作任何修改。" + posfaulttext(e.pos) + posform();
    case errorcode::notextasset: return regionrecordtext(e);
    case errorcode::emptytable:
        if (e.number == emptywhy::unquoted)
            return "7rvktest\\English.csv转换后没有任何一行文本，游戏文件未作任何修改：它的字段没有导出时的双引号，多半是用电子表格（Excel、LibreOffice）另存时去掉了。请" +
                   repairway;
        if (e.number == emptywhy::crlines)
            return "7rvktest\\English.csv转换后没有任何一行文本，游戏文件未作任何修改：文件中没有LF换行符（只有CR），整个文件只算一行。请用CR LF或LF换行符重新保存它，或者" +
                   repairway;
        return "7rvktest\\English.csv转换后没有任何一行文本，游戏文件未作任何修改。请检查该文件的内容，详情可用7rvk-convert查看。";
    case errorcode::gameupdated: return updatedtext(e);
    case errorcode::notutf8:
        if (e.detail == "UTF-16")
            return "7rvktest\\English.csv是UTF-16编码的文本（Excel的“Unicode文本”），测试模式只接受UTF-8，游戏文件未作任何修改。请" +
                   repairway;
        // The row as the spreadsheet shows it, with its StringId where the table gave one.
        return "7rvktest\\English.csv不是UTF-8编码的文本（从" +
               (e.detail.empty() ? "第" + std::to_string(e.number) + "行" : texts::report::namedrows(e.detail, 1)) +
               "起），游戏文件未作任何修改。它多半被保存成了GBK/ANSI编码（中文Windows上Excel和记事本的默认编码）。请" +
               repairway;
    case errorcode::nogamefolder: return nogamefolder(e.detail);
    case errorcode::folderdeclined:
        return "没有使用找到的游戏文件夹，游戏文件未作任何修改：\n" + tabbed(e.detail) +
               "要使用找到的文件夹，请重新运行本程序，在提问时回答Y或键入它的编号；要用于别的游戏文件夹，请把本程序放到那个Tarvessa文件夹（其中有Data文件夹）中再运行。在Steam的库中右键点击Tarvessa，选择“管理”→“浏览本地文件”，打开的就是这个文件夹。";
    case errorcode::gamefileunreadable:
        return "无法完整读取游戏文件Data\\sharedassets0.assets，游戏文件未作任何修改。游戏所在的磁盘或文件系统可能出现了故障（例如磁盘有坏道，或者移动硬盘、网络磁盘的连接中断了）。请检查该磁盘及其连接，然后重新运行本程序。";
    case errorcode::gamefilechanged:
        return "游戏文件在校验之后被其他程序改动过了（多半是Steam正在更新游戏），为免损坏游戏文件，本程序没有写入任何内容。请等Steam把游戏更新完（Steam的“下载”页面中不再有Tarvessa）后，重新运行本程序。";
    case errorcode::gamefilestalled:
        return "存放游戏文件的磁盘或网络驱动器没有响应，游戏文件未作任何修改。请检查该磁盘及其连接（例如移动硬盘、SD卡是否还插着，网络磁盘的连接是否还在），然后重新运行本程序。";
    case errorcode::gamefileunwritten:
        if (fileerrorof(e.number).cause == filecause::full)
            return "无法写入游戏文件：游戏所在的磁盘空间不足，游戏文件未作任何修改。请在该磁盘上腾出一些空间，然后重新运行本程序。";
        return "无法写入游戏文件，游戏文件未作任何修改。游戏所在的磁盘或文件系统可能出现了故障；请检查该磁盘，然后重新运行本程序。";
    case errorcode::gamefilemissing:
        // A tester who put 7rvktest where the testers' guide's words led, but not in the game.
        if (testmode)
            return "找不到游戏文件Data\\sharedassets0.assets。测试模式要求7rvktest文件夹放在游戏的根文件夹（Tarvessa文件夹）中，与Data文件夹并列，并且本程序也在该文件夹中运行。请把本程序和7rvktest文件夹都移到该文件夹中（在Steam中右键点击Tarvessa，选择“管理”→“浏览本地文件”即可打开它），然后重新运行本程序。";
        return "找不到游戏文件Data\\sharedassets0.assets。请确认本程序已经放在Tarvessa文件夹下（在Steam中右键点击Tarvessa，选择“管理”→“浏览本地文件”即可打开该文件夹），并且已经先把下载的压缩包解压出来再运行本程序。";
    case errorcode::gamefileinuse:
        // The holder, where it is known, by the name its own file gives it: text from outside.
        return std::string("游戏文件正被其他程序") + (e.detail.empty() ? "" : "（" + showntext(e.detail) + "）") +
               "占用，游戏文件未作任何修改。请先退出游戏（通过Steam或Proton运行时，请等Steam显示游戏已经停止运行），并关闭其他可能打开了游戏文件的程序（例如另一个正在运行的本程序），然后重新运行本程序。";
    case errorcode::gamefiledenied:
        return windows
                   ? "没有访问游戏文件的权限，游戏文件未作任何修改。请右键点击本程序，选择“以管理员身份运行”；或者把游戏移出Program Files文件夹（例如在Steam的“设置”→“存储空间”中新建一个游戏库并把游戏移过去），然后重新运行本程序。"
                   : posixdenied(e.detail);
    case errorcode::gamefilereadonly:
        return windows
                   ? "游戏文件是只读的，游戏文件未作任何修改。请在Data文件夹中右键点击sharedassets0.assets，选择“属性”，取消勾选“只读”并点击“确定”，然后重新运行本程序。"
                   : posixreadonly(e.detail);
    case errorcode::notexportform:
        return "7rvktest\\English.csv中有" + std::to_string(e.number) +
               "行不是翻译平台导出的格式（每个字段都用双引号括起来，共6个字段，字段中没有换行），测试模式不写入它读不懂的行，游戏文件未作任何修改：" +
               texts::report::namedrows(e.detail, e.number) + "。表格多半是用电子表格另存过的。请" + repairway;
    case errorcode::bomintable:
        return "7rvktest\\English.csv中有" + std::to_string(e.number) +
               "行含有不在文件开头的BOM（U+FEFF），游戏文件未作任何修改：" +
               texts::report::namedrows(e.detail, e.number) + "。请" + repairway + "（--repair会去掉这些BOM）";
    case errorcode::changedrows:
        return "7rvktest\\English.csv中有" + std::to_string(e.number) + "行被电子表格改动过，游戏文件未作任何修改：" +
               texts::report::namedrows(e.detail, e.number) +
               "。请用“7rvk-convert --repair 另存的表格.csv 新表格.csv --against 导出的英文表格.csv”找出改动之处，在电子表格中改正后再测试。";
    default: return {};
    }
}

// The codes whose number is the system's own error.
bool systemerror(std::int32_t code) {
    return code == errorcode::gamefilemissing || code == errorcode::gamefileinuse ||
           code == errorcode::gamefiledenied || code == errorcode::gamefilereadonly ||
           code == errorcode::gamefileunreadable || code == errorcode::partwritten ||
           code == errorcode::gamefileunwritten;
}

}  // namespace

std::string message(const errortype& e, bool testmode, filerules rules) {
    std::string text = recordtext(e, testmode, rules);
    // Returns at once, since the generic text already ends in the code and the bracket below would
    // repeat it.
    if (text.empty()) return "汉化包安装程序发生了未知的错误，错误代码为：" + std::to_string(e.code);
    // The first eight read as they always have.
    if (e.code >= errorcode::resource && e.code <= errorcode::renamefailed) return text;
    // Every other refusal names its code, so that a player's screenshot tells which it was, and the
    // system's own error where the system gave one, for whoever helps the player further.
    text += "（代码" + std::to_string(e.code);
    // Zero means that the system gave no number. With 5, for instance, the bracket ends in "，系统错误
    // 5" after the code.
    if (systemerror(e.code) && e.number != 0) text += "，系统错误 " + std::to_string(e.number);
    return text + "）";
}

}  // namespace rvk
