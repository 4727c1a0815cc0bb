// The MIDI sequencer on Windows: MCI's sequencer driven by command strings under one alias.
#include "platform/mididevice-win32.h"

#include <atomic>
#include <cwchar>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/interrupts.h"

namespace rvk {
namespace {

// mciSendStringW as winmm.dll exports it.
using mcisendstring = DWORD(WINAPI*)(const wchar_t* command, wchar_t* reply, UINT replylength, HWND notify);

// Set once winmm is loaded; read as well by the interrupt that ends the run, on a thread of its own.
std::atomic<mcisendstring> loadedsend{nullptr};

// winmm.dll is no DLL that Windows always takes from its own folder, and it is the very name
// that game mod loaders put into game folders: a copy beside the program or in the current
// folder would be loaded in its place and run with the player's rights. So the program does not
// import it; it is loaded here, from the system folder alone, when the first MCI command is
// sent. Where that cannot be had (a Windows 7 without the update that brought the search
// flags, or no winmm at all) every command does nothing, and the run is silent.
mcisendstring mcisend() {
    static const mcisendstring send = [] {
        HMODULE winmm = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!winmm) return mcisendstring{nullptr};
        // GetProcAddress answers with a generic function pointer; this one has the signature above.
        auto found = reinterpret_cast<mcisendstring>(reinterpret_cast<void*>(GetProcAddress(winmm, "mciSendStringW")));
        loadedsend = found;
        return found;
    }();
    return send;
}

void closeatend() {
    if (mcisendstring send = loadedsend.load()) send(L"close bgm", nullptr, 0, nullptr);
}

// The tune's file, deleted by an interrupt that ends the run before close is reached. The path is
// kept where the interrupt's own context can read it without a lock: its first character is
// set, as a mark, only once the rest is whole.
wchar_t onend[MAX_PATH * 4] = {};

void removeatend() {
    if (onend[0]) _wremove(onend + 1);
}

void removeonend(const std::wstring& path) {
    if (path.size() >= sizeof onend / sizeof onend[0] - 1) return;
    onend[0] = L'\0';
    path.copy(onend + 1, path.size());
    onend[path.size() + 1] = L'\0';
    onend[0] = L'\\';
    static const bool registered = (interrupts::atend(removeatend), true);
    (void)registered;
}

// Creates the file only if nothing has its name, and writes the bytes into it.
void createnew(const std::wstring& path, std::string_view bytes) {
    int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return;
    _write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
    _close(fd);
}

class mcidevice final : public mididevice {
public:
    mcidevice(mcisender send, tempfinder folder) : send_(std::move(send)), folder_(std::move(folder)) {}

    // MCI's sequencer opens files only: the tune goes into a file of the device's own first.
    void open(std::string_view midi) override {
        if (!path_.empty()) return;  // one tune at a time
        const std::optional<std::wstring> folder = folder_();
        if (!folder) return;
        path_ = *folder + tunefilename;
        // Create-only: a file left by an earlier run that was killed is played as it is.
        createnew(path_, midi);
        removeonend(path_);
        // In double quotes: MCI splits a command at blanks, and a temporary folder has them
        // whenever the user's name does.
        send(L"open \"" + path_ + L"\" type sequencer alias bgm");
        // An interrupt that ends the run closes the alias first, so that the file can go.
        static const bool registered = (interrupts::atend(closeatend), true);
        (void)registered;
    }

    void playfromstart() override {
        send(L"seek bgm to start");
        send(L"play bgm");
    }

    bool playing() override {
        if (path_.empty()) return true;
        wchar_t reply[128];
        // A failed request may leave the buffer as it was; emptied first, it then reads as a
        // reply other than "stopped", which leaves the tune alone.
        reply[0] = L'\0';
        send_(L"status bgm mode", reply, sizeof reply / sizeof reply[0]);
        reply[sizeof reply / sizeof reply[0] - 1] = L'\0';
        return std::wcscmp(reply, L"stopped") != 0;
    }

    void stop() override { send(L"stop bgm"); }

    // Closed first, so that the sequencer no longer holds the file when it is deleted.
    void close() override {
        if (path_.empty()) return;
        send(L"close bgm");
        _wremove(path_.c_str());
        path_.clear();
    }

private:
    // Nothing is sent before a tune was opened.
    void send(const std::wstring& command) {
        if (!path_.empty()) send_(command.c_str(), nullptr, 0);
    }

    mcisender send_;
    tempfinder folder_;
    std::wstring path_;  // the tune's file; empty while nothing is opened
};

}  // namespace

std::optional<std::wstring> usertempfolder() {
    if (const wchar_t* value = _wgetenv(L"temp")) return std::wstring(value);
    // Without "temp" (and so without TEMP) the system still knows a temporary path, from TMP or
    // the user's profile. It ends with a backslash, which the file's name brings.
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH) return std::nullopt;
    std::wstring folder(buffer, n);
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

std::unique_ptr<mididevice> makemcidevice(mcisender send, tempfinder folder) {
    return std::make_unique<mcidevice>(std::move(send), std::move(folder));
}

mididevice& mididevice::system() {
    // No MCI result is looked at: a command that fails has no effect, and so does all that
    // follows it.
    static std::unique_ptr<mididevice> d = makemcidevice([](const wchar_t* command, wchar_t* reply, std::uint32_t n) {
        if (mcisendstring send = mcisend()) send(command, reply, reply ? n : 0, nullptr);
    });
    return *d;
}

}  // namespace rvk
