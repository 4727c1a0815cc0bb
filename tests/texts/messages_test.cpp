// Every console text outside the screens, against the stored code page 936 bytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/fakes.h"
#include "support/golden.h"
#include "textpatch/regionfile.h"
#include "texts/messages.h"

namespace rvk {
namespace {

using test::golden;

TEST(messages, EveryTextIsItsStoredGbkBytes) {
    const struct {
        const char* name;
        std::string text;
    } texts_[] = {
        {"message-1", message(errortype{1})},
        {"message-2", message(errortype{2})},
        {"message-3", message(errortype{3})},
        {"message-4", message(errortype{4})},
        {"message-5", message(errortype{5})},
        {"message-6", message(errortype{6})},
        {"message-7", message(errortype{7})},
        {"message-8", message(errortype{8})},
        {"install-prompt", texts::installprompt},
        {"restore-prompt", texts::restoreprompt},
        {"menu-reprompt", texts::menureprompt},
        {"answer-reprompt", texts::answerreprompt},
        {"checking", texts::checking},
        {"done", texts::done},
        {"exit-prompt", texts::exitprompt},
        {"already-installed", texts::alreadyinstalled},
        {"already-english", texts::alreadyenglish},
        {"testmode-wayback", texts::testwayback},
        {"folder-reprompt", texts::folderreprompt},
    };
    for (const auto& t : texts_) EXPECT_EQ(t.text, golden(std::string("texts/") + t.name)) << t.name;
}

// The codes that only this installer raises: where the cause to check differs between the modes,
// each mode has its own text; the others read the same in both.
TEST(messages, RefusalsAndPartialWritesHaveTheirOwnTexts) {
    for (int code : {9, 10, 11, 14}) {
        EXPECT_EQ(message(errortype{code}, false), golden("texts/message-" + std::to_string(code) + "-normal")) << code;
        EXPECT_EQ(message(errortype{code}, true), golden("texts/message-" + std::to_string(code) + "-test")) << code;
    }
    for (int code : {12, 13}) {
        EXPECT_EQ(message(errortype{code}, false), golden("texts/message-" + std::to_string(code))) << code;
        EXPECT_EQ(message(errortype{code}, true), golden("texts/message-" + std::to_string(code))) << code;
    }
    // The first eight stay as they are in both modes.
    for (int code = 1; code <= 8; ++code)
        EXPECT_EQ(message(errortype{code}, true), message(errortype{code}, false)) << code;
}

// The refusals of a tester's files name what was wrong: the region file's fault and where, the
// length record found and the end it gives, the first line that is not UTF-8. They read the same in
// both modes.
TEST(messages, TestersFilesRefusalsNameWhatWasWrong) {
    const struct {
        const char* name;
        errortype e;
    } cases[] = {
        {"message-15", posrefusal(posfault{posfault::endform, 1, "- 0x1014F9AC"})},
        {"message-16", {errorcode::notextasset, 1374707, "0x2ca38f3c"}},
        {"message-16-norecord", {errorcode::notextasset, -1}},
        {"message-17", {errorcode::notutf8, 2}},
        {"message-17-named", {errorcode::notutf8, 2, "2\tx\tID_UI_MENU_TITLE\n"}},
        {"message-18", {errorcode::noheader}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message(c.e, true), golden(std::string("texts/") + c.name)) << c.name;
        EXPECT_EQ(message(c.e, false), golden(std::string("texts/") + c.name)) << c.name;
    }
    // Each fault of a region file has a sentence of its own, and the bytes found are shown escaped.
    std::string seen;
    for (std::int64_t k = posfault::unreadable; k <= posfault::extra; ++k) {
        const std::string text = posfaulttext({static_cast<posfault::kind>(k), 2, "ab\r\xFF"});
        EXPECT_FALSE(text.empty()) << k;
        EXPECT_EQ(seen.find(text), std::string::npos) << k << ": the same sentence as another fault";
        EXPECT_EQ(text.find('\xFF'), std::string::npos) << k << ": a byte of the file reached the console";
        seen += text + "|";
    }
}

// The folders come as the console shows them and are printed as they came, one a line.
TEST(messages, NoGameFolderNamesTheFoldersLookedIn) {
    const errortype e{errorcode::nogamefolder, 0,
                      "/home/p/Downloads/7rvk\n/home/p/.local/share/Steam/steamapps/common/Tarvessa"};
    EXPECT_EQ(message(e), golden("texts/message-23"));
    EXPECT_EQ(message(e, true), golden("texts/message-23"));
    EXPECT_EQ(message(errortype{errorcode::nogamefolder}), golden("texts/message-23-nofolders"));
    EXPECT_EQ(message(errortype{errorcode::nogamefolder}), golden("texts/message-23-nofolders"));
    // A folder's GBK bytes pass unchanged.
    const std::string gbkfolder = "D:\\\xd3\xce\xcf\xb7\\Tarvessa";
    EXPECT_NE(message(errortype{errorcode::nogamefolder, 0, gbkfolder}).find("\t" + gbkfolder + "\n"),
              std::string::npos);
}

// A library that Steam's list names but that is not there, and the program's folder when it is
// the game's Data folder, are named in the list with what they mean.
TEST(messages, NoGameFolderTellsAMissingLibraryAndAProgramInTheDataFolder) {
    const errortype e{errorcode::nogamefolder, 0,
                      texts::programindata("/home/p/Games/Tarvessa/Data") +
                          "\n/home/p/.local/share/Steam/steamapps/common/Tarvessa\n" +
                          texts::missinglibrary("/run/media/deck/SD")};
    EXPECT_EQ(message(e), golden("texts/message-23-missing"));
}

// Folders found and declined are named as the console shows them, and the way to use one.
TEST(messages, DeclinedFoldersAreNamedWithTheWayToUseOne) {
    const errortype e{
        errorcode::folderdeclined, 0,
        "/home/p/.local/share/Steam/steamapps/common/Tarvessa\nD:\\SteamLibrary\\steamapps\\common\\Tarvessa"};
    for (bool testmode : {false, true}) EXPECT_EQ(message(e, testmode), golden("texts/message-26"));
    EXPECT_NE(message(e), message(errortype{errorcode::nogamefolder, 0, e.detail})) << "told as not finding one";
}

TEST(messages, TheGameFoldersFoundAreAskedAbout) {
    EXPECT_EQ(texts::foundfolder("/home/p/.local/share/Steam/steamapps/common/Tarvessa"), golden("texts/found-one"));
    EXPECT_EQ(texts::foundfolders({"/home/p/Games/Tarvessa", "D:\\SteamLibrary\\steamapps\\common\\Tarvessa"}),
              golden("texts/found-several"));
}

// Each cause of a game file that cannot be had names its own remedy, on the rules of the system
// where they differ, and ends with the system's error number.
TEST(messages, EachCauseOfAnUnusableGameFileHasItsTextAndTheSystemsNumber) {
    const std::string close = "\xa3\xa9";  // the full-width closing bracket
    // A missing game file in test mode: the tester's folder is not in the game's folder.
    const struct {
        std::int32_t code;
        const char* windows;
        const char* posix;
        const char* testmode;  // where test mode has a text of its own
    } cases[] = {
        {errorcode::gamefilemissing, "message-19", "message-19", "message-19-test"},
        {errorcode::gamefileinuse, "message-20", "message-20", nullptr},
        {errorcode::gamefiledenied, "message-21-windows", "message-21-posix", nullptr},
        {errorcode::gamefilereadonly, "message-22-windows", "message-22-posix", nullptr},
    };
    for (const auto& c : cases) {
        for (std::int64_t number : {0, 2, 5, 13, 32, 1224, -1}) {
            // No number where the system gave none.
            const std::string suffix = golden("texts/code") + std::to_string(c.code) +
                                       (number != 0 ? golden("texts/code-system-error") + std::to_string(number) : "") +
                                       close;
            for (bool testmode : {false, true}) {
                const errortype e{c.code, number};
                const bool own = testmode && c.testmode;
                EXPECT_EQ(message(e, testmode, filerules::windows),
                          golden(std::string("texts/") + (own ? c.testmode : c.windows)) + suffix)
                    << c.code;
                EXPECT_EQ(message(e, testmode, filerules::posix),
                          golden(std::string("texts/") + (own ? c.testmode : c.posix)) + suffix)
                    << c.code;
            }
        }
    }
    // The game file's code 2 stays for every other cause, without a number.
    EXPECT_EQ(message(errortype{errorcode::gamefile, 5}), golden("texts/message-2"));
    // Each build tells its own system's remedy.
#if defined(_WIN32)
    EXPECT_EQ(message(errortype{errorcode::gamefiledenied, 5}), message(errortype{21, 5}, false, filerules::windows));
#else
    EXPECT_EQ(message(errortype{errorcode::gamefiledenied, 13}), message(errortype{21, 13}, false, filerules::posix));
#endif
}

// On POSIX rules the remedies of no rights and of the read-only mark are commands on the file,
// which the player may have started the program far from: its absolute path, quoted for the
// shell, on lines of their own. Windows' remedies are clicks, and name no path.
TEST(messages, PosixRemediesNameTheGameFileQuotedForTheShell) {
    const std::string close = "\xa3\xa9";
    const std::string path = "/home/\xe7\x8e\xa9\xe5\xae\xb6/My Games/Bob's/Tarvessa/Data/sharedassets0.assets";
    for (const auto& [code, name] :
         {std::pair{errorcode::gamefiledenied, "message-21"}, std::pair{errorcode::gamefilereadonly, "message-22"}}) {
        const std::string suffix =
            golden("texts/code") + std::to_string(code) + golden("texts/code-system-error") + "13" + close;
        for (bool testmode : {false, true}) {
            EXPECT_EQ(message(errortype{code, 13, path}, testmode, filerules::posix),
                      golden(std::string("texts/") + name + "-posix-path") + suffix)
                << code;
            EXPECT_EQ(message(errortype{code, 13, path}, testmode, filerules::windows),
                      golden(std::string("texts/") + name + "-windows") + suffix)
                << code;
        }
    }
    // Each path is one word to the shell, whatever it holds; what would steer the terminal is
    // shown escaped and never reaches it.
    const struct {
        std::string path, word;
    } words[] = {
        {"/games/Tarvessa/Data/sharedassets0.assets", "'/games/Tarvessa/Data/sharedassets0.assets'"},
        {"/a b/x", "'/a b/x'"},
        {"/it's", "'/it'\\''s'"},
        {"/''", "'/'\\'''\\'''"},
        {"/$HOME/`id`/\"x\"\\y;z*", "'/$HOME/`id`/\"x\"\\y;z*'"},
        {"/x\ny\x1b[2J", "'/x\\ny\\x1B[2J'"},
    };
    for (const auto& w : words) {
        const std::string denied = message(errortype{errorcode::gamefiledenied, 13, w.path}, false, filerules::posix);
        EXPECT_NE(denied.find("\n\tls -l " + w.word + "\n\tchmod u+rw " + w.word + "\n"), std::string::npos)
            << w.path << ": " << denied;
        const std::string readonly =
            message(errortype{errorcode::gamefilereadonly, 13, w.path}, false, filerules::posix);
        EXPECT_NE(readonly.find("\n\tchmod u+w " + w.word + "\n"), std::string::npos) << w.path << ": " << readonly;
        for (const char c : denied + readonly)
            EXPECT_TRUE(c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) << w.path;
    }
}

// The program that has the game file is named where it is known. The name comes from outside: it
// shows no control character, and its Chinese characters as GBK.
TEST(messages, TheProgramThatHasTheGameFileIsNamed) {
    EXPECT_TRUE(
        message(errortype{errorcode::gamefileinuse, 32, "Tarvessa.exe"}).starts_with(golden("texts/message-20-named")));
    const std::string shown = message(errortype{errorcode::gamefileinuse, 32, "\x1b[2J\xe6\xb8\xb8\xe6\x88\x8f\n.exe"});
    EXPECT_NE(shown.find("\xa3\xa8\\x1B[2J\xd3\xce\xcf\xb7\\n.exe\xa3\xa9"), std::string::npos) << shown;
    for (const char c : shown) ASSERT_GE(static_cast<unsigned char>(c), 0x20) << shown;
}

// A game file in no state the installer knows whose text asset has another length: the length
// found where there is one, the code, and the way back to the game as Steam has it.
TEST(messages, UpdatedGameNamesTheLengthFoundAndTheWayBack) {
    for (bool testmode : {false, true}) {
        EXPECT_EQ(message(errortype{errorcode::gameupdated, 1324707, "0x2ca2cba8"}, testmode),
                  golden("texts/message-24"));
        EXPECT_EQ(message(errortype{errorcode::gameupdated, 0, "0x2c8e9548"}, testmode),
                  golden("texts/message-24-nolength"));
        EXPECT_EQ(message(errortype{errorcode::gameupdated, -1}, testmode), golden("texts/message-24-nolength"));
    }
    EXPECT_EQ(message(errortype{errorcode::gameupdated}), golden("texts/message-24-nolength"));
}

// A game file that could not be read whole: the system's number where it gave one.
TEST(messages, ReadErrorNamesItsCodeAndTheSystemsNumber) {
    const std::string close = "\xa3\xa9";  // the full-width closing bracket
    const std::string body = golden("texts/message-25");
    const std::string code = golden("texts/code") + "25";
    for (bool testmode : {false, true}) {
        EXPECT_EQ(message(errortype{errorcode::gamefileunreadable, 5}, testmode),
                  body + code + golden("texts/code-system-error") + "5" + close);
        EXPECT_EQ(message(errortype{errorcode::gamefileunreadable, 1117}, testmode),
                  body + code + golden("texts/code-system-error") + "1117" + close);
        EXPECT_EQ(message(errortype{errorcode::gamefileunreadable, 0}, testmode), body + code + close);
    }
    EXPECT_EQ(message(errortype{errorcode::gamefileunreadable}), body + code + close);
}

// The refusals right before the write: the file changed since its check, its disk not answering,
// nothing put into it; a full disk is named as such whatever system's number tells it.
TEST(messages, RefusalsAtTheWriteSayWhatHappenedAndThatNothingWasWritten) {
    const std::string close = "\xa3\xa9";
    const std::string code = golden("texts/code");
    for (bool testmode : {false, true}) {
        EXPECT_EQ(message(errortype{errorcode::gamefilechanged}, testmode),
                  golden("texts/message-27") + code + "27" + close);
        EXPECT_EQ(message(errortype{errorcode::gamefilestalled}, testmode),
                  golden("texts/message-28") + code + "28" + close);
    }
    const std::int64_t full = localfilerules() == filerules::windows ? 112 : 28;  // ERROR_DISK_FULL, ENOSPC
    EXPECT_EQ(message(errortype{errorcode::gamefileunwritten, full}), golden("texts/message-29-full") + code + "29" +
                                                                          golden("texts/code-system-error") +
                                                                          std::to_string(full) + close);
    EXPECT_EQ(message(errortype{errorcode::gamefileunwritten, 5}),
              golden("texts/message-29") + code + "29" + golden("texts/code-system-error") + "5" + close);
}

// The installed game's build, the day of its update in the calendar (UTC, a leap day too; no day
// when Steam gave no time), and the pack's build when the pack names one.
TEST(messages, GameReleaseNamesBuildsAndTheDayOfTheUpdate) {
    EXPECT_EQ(texts::gamerelease("16823317", 1767225600, "10486472"), golden("texts/game-release"));
    EXPECT_EQ(texts::gamerelease("5", 1709251199, ""), golden("texts/game-release-leapday"));  // 23:59:59
    EXPECT_EQ(texts::gamerelease("5", 0, ""), golden("texts/game-release-nodate"));
}

// A player's screenshot tells which refusal it was: every code from 9 on that has a text of its own
// ends with it, in either mode, as "（代码N）" or with the system's number; the first eight read as
// they always have.
TEST(messages, EveryRefusalNamesItsCode) {
    const std::string close = "\xa3\xa9";
    for (std::int32_t code = errorcode::regionoutside; code <= errorcode::gamefileunwritten; ++code) {
        for (bool testmode : {false, true}) {
            for (filerules rules : {filerules::windows, filerules::posix}) {
                const std::string text = message(errortype{code}, testmode, rules);
                const std::string named = golden("texts/code") + std::to_string(code) + close;
                EXPECT_TRUE(text.ends_with(named)) << code << " " << testmode;
                EXPECT_FALSE(text.starts_with(golden("texts/message-unknown"))) << code << ": no text of its own";
                // The number of a record is the system's error only where the cause came from
                // the system; elsewhere it is a length or a line, told in the text if at all.
                const bool system = (code >= errorcode::gamefilemissing && code <= errorcode::gamefilereadonly) ||
                                    code == errorcode::gamefileunreadable || code == errorcode::partwritten ||
                                    code == errorcode::gamefileunwritten;
                const std::string withnumber = message(errortype{code, 5}, testmode, rules);
                EXPECT_TRUE(withnumber.ends_with(system ? golden("texts/code") + std::to_string(code) +
                                                              golden("texts/code-system-error") + "5" + close
                                                        : named))
                    << code;
            }
        }
    }
    for (std::int32_t code = 1; code <= 8; ++code)
        EXPECT_EQ(message(errortype{code}).find(golden("texts/code")), std::string::npos) << code;
}

TEST(messages, OtherCodesGetTheGenericTextWithTheNumber) {
    const std::string generic = golden("texts/message-unknown");
    for (int code : {0, 123, -1, 2147483647, -2147483647 - 1})
        EXPECT_EQ(message(errortype{code}), generic + std::to_string(code)) << code;
}

}  // namespace
}  // namespace rvk
