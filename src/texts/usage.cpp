/*
 * Builds the Chinese help, version and error texts of the installer and of 7rvk-digest. Nothing is
 * printed here: the functions return whole strings ending in a line feed, while the digest reasons
 * are bare fragments that nodigest wraps into a line.
 */
#include "texts/usage.h"

#include "buildconfig.h"
#include "platform/showntext.h"

namespace rvk::texts {

std::string installerusage(bool slashoptions) {
    const std::string help = slashoptions ? "--help、-h、/?" : "--help、-h";
    // RVK_VERSION_TEXT must expand to a string literal, since it is joined to its neighbours at
    // compile time; help, a std::string, is what makes the + signs concatenate.
    return "7rvk-installer：《塔维萨》7RVK简体中文汉化包-" RVK_VERSION_TEXT
           "\n"
           "\n"
           "用法：7rvk-installer [选项]\n"
           "\t" +
           help +
           "\t显示本说明\n"
           "\t--version\t显示版本\n"
           "没有选项时进入汉化菜单，其他参数一律忽略。\n"
           "\n"
           "请把本程序放到游戏的根目录（Tarvessa文件夹，其中有Data文件夹）中运行。\n"
           "当前文件夹中没有游戏文件时，程序会在本程序所在的文件夹和Steam的游戏库中\n"
           "寻找游戏文件夹，找到后先询问是否使用。\n"
           "菜单：\n"
           "\t1.安装游戏汉化\t把中文文本写入Data\\sharedassets0.assets\n"
           "\t2.还原游戏英文\t把游戏原有的英文文本写回\n"
           "写入之前程序会校验游戏文件的MD5，游戏文件与本汉化包不符时先询问是否继续。\n"
           "\n"
           "内部测试模式：游戏文件夹中有名为7rvktest的文件夹时，程序以测试模式启动：\n"
           "不校验游戏文件，把7rvktest\\English.csv转换后写入游戏文件，写入的位置可以\n"
           "在7rvktest\\pos.txt中给出（起始位置和终止位置，以0x开头的十六进制数，二者\n"
           "以换行隔开）。测试模式的菜单中只有1可用。\n";
}

std::string installerversion() { return "7rvk-installer " RVK_VERSION_TEXT "\n"; }

// The option is echoed from the command line, so it goes through showntext first.
std::string unknownoption(const std::string& option) { return "无法识别的选项：" + showntext(option) + "\n"; }

std::string digestusage(bool slashoptions) {
    const std::string help = slashoptions ? "--help、-h、/?" : "--help、-h";
    return "用法：7rvk-digest [--] 文件...\n"
           "按7rvk-installer校验游戏文件的方式计算每个文件的摘要（MD5，大写十六进制），用于填写新游戏版本的预期摘要。\n"
           "每个文件输出一行：摘要、两个空格和文件名。只有普通文件才有摘要；文件夹、管道、设备和读取出错的文件在标准错误上"
           "报告，退出代码为1。\n"
           "\t" +
           help +
           "\t显示本说明\n"
           "\t--version\t显示版本\n"
           "\t--\t其后的参数都是文件名（文件名以-开头时使用）\n";
}

std::string digestversion() { return "7rvk-digest " RVK_VERSION_TEXT "\n"; }

// Only name is escaped; why is inserted as it stands and needs no line feed of its own. With
// digestcannotopen(5) as why, the line ends in 无法打开（系统错误 5）.
std::string nodigest(const std::string& name, const std::string& why) {
    return "7rvk-digest：" + showntext(name) + "：" + why + "\n";
}

const char* const digestmissing = "没有这个文件";
const char* const digestnotfile = "不是普通文件（文件夹、管道和设备没有摘要）";

std::string digestcannotopen(std::int64_t number) { return "无法打开（系统错误 " + std::to_string(number) + "）"; }

const char* const digestreaderror = "读取出错，没有摘要";

}  // namespace rvk::texts
