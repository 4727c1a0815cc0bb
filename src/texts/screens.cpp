#include "texts/screens.h"

#include <cstdint>
#include <ostream>
#include <string>

#include "buildconfig.h"
#include "platform/restext.h"
#include "textpatch/textregion.h"

namespace rvk {

const char* const dedication =
    "\n\n\n\n\n\n\n\n\n\n\n\n\t\t\t谨以此纪念参与汉化的7RVK故人：周衡（Orrery），愿你在星海中安眠。";

namespace {

// Every RVK_BANNER_PERIOD-th chunk of RVK_BANNER_CHUNK bytes. The chunks are one byte shorter
// than an art line with its CR LF, so they drift one byte per line against the lines; the art
// is drawn for that drift (each picture row on three lines), and the printed rows stay
// narrower than the 123-column console that showmenu asks for. On a console that stays
// narrower, each row is cut one column short of its width, since a row that fills the width
// wraps there; the line ends stay. Width 0 (a file or pipe) cuts nothing.
void printbanner(const restext& art, std::ostream& out, int width) {
    constexpr std::uint32_t chunk = RVK_BANNER_CHUNK, period = RVK_BANNER_PERIOD;
    const std::size_t room = width > 0 ? static_cast<std::size_t>(width) - 1 : SIZE_MAX;
    const unsigned char* p = art.data();
    std::size_t column = 0;
    for (std::uint32_t i = 0; i < art.size(); ++i) {
        if ((i / chunk) % period != 0) continue;
        const char c = static_cast<char>(p[i]);
        if (c == '\r' || c == '\n')
            column = 0;
        else if (column++ >= room)
            continue;
        out.put(c);
    }
    out << std::endl;
}

// The game's folder when the run goes on in one found elsewhere: the player sees where it will
// write, on a line of its own above the menu.
void printfolder(std::ostream& out, const std::string& folder) {
    if (!folder.empty()) out << "\t游戏文件夹：" << folder << "\n";
}

void printtestscreen(std::ostream& out, const std::string& folder) {
    const textregion defaults;
    out << "检测到\"7rvktest\"文件夹，安装程序以内部测试模式启动。\n"
           "请确保7rvktest文件夹内有以下内容：\n"
           "\t文件 English.csv——从平台处下载的、或是经过自己修改的游戏汉化文件；\n"
           "\t文件 book.zip——远征手册package.nw文件解压汉化后的文件打包而成的压缩包（只需要打包修改过的文件即可）；\n"
           "\t文件 pos.txt——Data\\sharedassets0.assets文件中English.txt的起始位置和终止位置，二者以换行隔开。当前版本的默认值为：\n";
    out << "\t\t"
        << "0x" << std::hex << defaults.start << "\n\t\t"
        << "0x" << defaults.end << "\n"
        << std::dec;
    out << "以上文件除pos.txt外，一旦缺少，对应的功能将不能正常运行，且程序并不会特意检测相应错误，因此可能出现不可知的问题。\n"
           "测试模式下将不会验证游戏文件完整性，请自行确保不会与其他汉化或更新后的新版本游戏冲突。\n"
           "测试模式下程序也不一定会备份原有的英文文件，请自行做好备份。\n";
    printfolder(out, folder);
    out << "\n\n\t请选择功能：\n\t\t1.安装游戏汉化\n\t\t2.(不可用)\n\t\t3.安装远征手册汉化\n\t\t4.(不可用)\n";
}

void printnormalscreen(std::ostream& out, const std::string& folder) {
    out << "\n\t\t\t\t《塔维萨》7RVK简体中文汉化包-" << RVK_VERSION_TEXT << "\n\n";
    out << "\t\t7RVK《塔维萨》汉化组成员：\n"
           "\t\t策划：青岚 \n"
           "\t\t翻译：青岚、木棉、夜航船、北斗七、白鲸\n"
           "\t\t校对：砚秋\n"
           "\t\t顾问：星尘、老K\n"
           "\n"
           "\t\t在此感谢远星汉化组的帮助\n"
           "\n"
           "\t请将本程序放入游戏根目录（Tarvessa文件夹）后运行。\n";
    printfolder(out, folder);
    out << "\t请选择功能：\n"
           "\t\t1.安装游戏汉化\n"
           "\t\t2.还原游戏英文\n"
           "\t键入相应的选项编号并回车：";
}

}  // namespace

void showmenu(bool testmode, std::ostream& out, console& con, resources& res, const std::string& folder) {
    out.flush();
    con.setsize();
    // The menu hears only what is typed once it is shown: keys pressed during the dedication
    // (or the resize) go.
    con.discardinput();
    // Asked once, after the resize: a console that took it is wide enough for the art.
    const int width = con.width();
    restext art(res);
    art.loadres(resid::banner);
    if (testmode) {
        printtestscreen(out, folder);
    } else {
        printbanner(art, out, width);
        printnormalscreen(out, folder);
    }
}

}  // namespace rvk
