#include <gtest/gtest.h>

#include <string>

#include "console/messages.h"

namespace rvk {
namespace {

std::string bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

TEST(gbk, narrowliteralsarecodepage936) {
    // "完成！": two ideographs and a full-width exclamation mark, two bytes each in GBK.
    EXPECT_EQ(std::string("完成！"), bytes({0xCD, 0xEA, 0xB3, 0xC9, 0xA3, 0xA1}));
    EXPECT_EQ(std::string("（Y/N）:"), bytes({0xA3, 0xA8, 'Y', '/', 'N', 0xA3, 0xA9, ':'}));
}

TEST(messages, everycodehasitstext) {
    struct row {
        int code;
        std::string starts;  // GBK bytes the message begins with
        std::size_t length;  // its length in GBK bytes
    };
    const row rows[] = {
        {1, bytes({0xB5, 0xF7, 0xC8, 0xA1}), 44},   // 调取...
        {2, bytes({0xB7, 0xC3, 0xCE, 0xCA}), 88},   // 访问...
        {3, bytes({0xCA, 0xCD, 0xB7, 0xC5}), 24},   // 释放...
        {4, bytes({0xCE, 0xB4, 0xC4, 0xDC}), 48},   // 未能...
        {5, bytes({0xBA, 0xBA, 0xBB, 0xAF}), 109},  // 汉化...
        {6, bytes({0xB3, 0xA2, 0xCA, 0xD4}), 28},   // 尝试...
        {7, bytes({0xB1, 0xB8, 0xB7, 0xDD}), 18},   // 备份...
        {8, bytes({0xD6, 0xD8, 0xC3, 0xFC}), 34},   // 重命...
    };
    for (const row& r : rows) {
        std::string m = message(r.code);
        EXPECT_EQ(m.substr(0, 4), r.starts) << "code " << r.code;
        EXPECT_EQ(m.size(), r.length) << "code " << r.code;
        EXPECT_NE(m.back(), '\n') << "code " << r.code;
    }
    EXPECT_NE(message(5).find("\n"), std::string::npos);
    EXPECT_NE(message(5).find("7rvk.log"), std::string::npos);
}

TEST(messages, othercodesgetthegenerictextwiththenumber) {
    const std::string generic = message(0).substr(0, message(0).size() - 1);
    EXPECT_EQ(generic.substr(0, 4), bytes({0xBA, 0xBA, 0xBB, 0xAF}));
    EXPECT_EQ(generic.size(), 44u);
    for (int code : {9, 10, 123, -1, 2147483647, -2147483647 - 1})
        EXPECT_EQ(message(code), generic + std::to_string(code));
    EXPECT_EQ(message(0), generic + "0");
}

}  // namespace
}  // namespace rvk
