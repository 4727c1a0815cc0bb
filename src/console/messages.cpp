#include "console/messages.h"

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

std::string message(std::int32_t code) {
    switch (code) {
    case 1: return "调取汉化资源文件失败，请检查汉化包是否受损。";
    case 2: return "访问游戏文件失败，请确认本程序已经放在Tarvessa文件夹下，并且游戏文件没有被其他程序占用。";
    case 3: return "释放文件因未知原因失败。";
    case 4: return "未能正确读取日志文件，无法确定汉化是否成功完成。";
    case 5: return "汉化安装已完成，但安装过程中出现了一些错误，因此不能确定是否成功。\n在7rvk.log文件中有关于错误的更详细的信息。";
    case 6: return "尝试删除文件因未知原因失败。";
    case 7: return "备份英文文件失败。";
    case 8: return "重命名文件失败，未能还原英文文件。";
    default: return "汉化包安装程序发生了未知的错误，错误代码为：" + std::to_string(code);
    }
}

}  // namespace rvk
