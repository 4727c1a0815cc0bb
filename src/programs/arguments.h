// The arguments of a Windows program entered by wmain, as UTF-8 text. The file layer opens a
// UTF-8 name by its wide form, so any file name works whatever the console's code page (an ANSI
// argv would lose every character outside it).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> utf8arguments(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::u8string text = std::filesystem::path(argv[i]).u8string();
        args.emplace_back(text.begin(), text.end());
    }
    return args;
}
