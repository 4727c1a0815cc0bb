// The installer's console texts outside the fixed screens, as the GBK bytes the console gets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errortype.h"
#include "platform/files.h"
#include "textpatch/gamelayout.h"

namespace rvk {

namespace texts {
// The confirmations on a digest mismatch before an install and before a restore; no line feed.
extern const char* const installprompt;
extern const char* const restoreprompt;
// An unrecognised menu choice (a tab first) and an unrecognised answer at a confirmation.
extern const char* const menureprompt;
extern const char* const answerreprompt;
// Printed before the asset file is digested.
extern const char* const checking;
// How far the digest has come, on the line after checking while the player waits for it: the
// share read and the megabytes, without a line end (it is written over in place).
std::string checkprogress(std::int64_t read, std::int64_t length);
// So for the search of a game file in no known state for where an update moved the pack's text.
std::string searchprogress(std::int64_t read, std::int64_t length);
// After a completed write, before the key wait.
extern const char* const done;
// After a failure message, before the key wait.
extern const char* const exitprompt;
// The file is already in the state the choice asks for: nothing written; before the key wait.
extern const char* const alreadyinstalled;
extern const char* const alreadyenglish;
// A game updated since this pack's release, whose text moved in the file: the English text this
// pack translates, byte for byte, now in region (before an install's question); or the text an
// install of this pack left, now in region (before a restore's question). A line each.
std::string movedenglish(const textregion& region, const std::string& release = {});
std::string movedinstalled(const textregion& region, const std::string& release = {});
// The game's installed Steam build (its number, and its last update in seconds since 1970, UTC,
// 0 when not known) beside the build this pack was made for, as the messages above and code 24's
// name them.
std::string gamerelease(const std::string& buildid, std::int64_t lastupdated, const std::string& packbuild);
// After test mode's summary of what it will write: how to get back to the game's English text.
extern const char* const testwayback;
// The one game folder found elsewhere (as the console shows it) and the Y/N question; no line
// feed after it.
std::string foundfolder(const std::string& folder);
// Several found: numbered from 1, and the question for the number (0 for none); no line feed.
std::string foundfolders(const std::vector<std::string>& folders);
// An answer to that question that is no number of the list.
extern const char* const folderreprompt;
// A place looked at (as the console shows it) whose disk or share did not answer in time.
std::string notanswering(const std::string& place);
// A library that Steam's list names but that is not there (as the console shows it): a memory
// card or a drive that is not plugged in, most likely.
std::string missinglibrary(const std::string& place);
// The program's folder (as the console shows it) when it is a game's Data folder: the program
// belongs one folder up.
std::string programindata(const std::string& place);
}  // namespace texts

// The message of a failure record, with no line feed after it: its code's text, with what the
// record names besides, and from codes 9 on the code itself. Where the cause to check differs
// between the modes (the game version against the tester's files) the message follows testmode;
// where the remedy depends on whose rules the files follow (the rights to the game file, its
// read-only mark), it follows rules; under POSIX rules those two name the commands to run on the
// file, quoted for the shell, where the record's detail gives its path. Codes without a message
// of their own get the generic text followed by the code in decimal.
std::string message(const errortype& e, bool testmode = false, filerules rules = localfilerules());
// What is wrong in a refused region file, as a sentence of the regionfile message.
std::string posfaulttext(const posfault& f);

}  // namespace rvk
