// The Windows sequencer behind mididevice.h, MCI's, over the command strings it sends and the
// temporary folder it writes the tune's file in: for mididevice::system() and the Windows tests
// alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/mididevice.h"

namespace rvk {

// Sends one MCI command string, with the reply buffer and its length in characters (null and 0 when
// no reply is wanted). By default mciSendStringW without a notification window.
using mcisender = std::function<void(const wchar_t* command, wchar_t* reply, std::uint32_t replylength)>;

// The tune's file, appended to the temporary folder as it is (the name begins with its
// separator).
inline constexpr const wchar_t* tunefilename = L"\\zem_chinese_bgm.tmp";

// The user's temporary folder, which other users cannot write: the variable "temp" (the system
// ignores the case of the name), or the system's temporary path without its final backslash when it
// is not set; none when neither can be had.
std::optional<std::wstring> usertempfolder();
using tempfinder = std::function<std::optional<std::wstring>()>;

// The MCI sequencer under the alias "bgm", every command string going through send. open asks
// folder for the temporary folder and writes the tune into folder + tunefilename, create-only: a
// name that exists already (a file left by a run that was killed, a link, anything) is not opened,
// followed or written, and what is there is played. close deletes that file after the alias is
// closed (a folder is never removed), and so does an interrupt that ends the run first. Without a
// temporary folder nothing is written or sent.
std::unique_ptr<mididevice> makemcidevice(mcisender send, tempfinder folder = usertempfolder);

}  // namespace rvk
