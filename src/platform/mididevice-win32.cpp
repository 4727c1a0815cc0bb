// The MIDI sequencer on Windows: MCI's sequencer driven by command strings under one alias.
#include "platform/mididevice.h"

#include <atomic>
#include <cwchar>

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

class mcidevice final : public mididevice {
public:
    explicit mcidevice(mcisender send) : send_(std::move(send)) {}

    // MCI's sequencer opens files only.
    bool needsfile() const override { return true; }
    void openbytes(const void*, std::size_t) override {}

    void openfile(const std::wstring& path) override {
        // In double quotes: MCI splits a command at blanks, and a temporary folder has them
        // whenever the user's name does.
        send(L"open \"" + path + L"\" type sequencer alias bgm");
        // An interrupt that ends the run closes the alias first, so that the file can go.
        static const bool registered = (interrupts::atend(closeatend), true);
        (void)registered;
    }

    void playfromstart() override {
        send(L"seek bgm to start");
        send(L"play bgm");
    }

    bool playing() override {
        wchar_t reply[128];
        // A failed request may leave the buffer as it was; emptied first, it then reads as a
        // reply other than "stopped", which leaves the tune alone.
        reply[0] = L'\0';
        send_(L"status bgm mode", reply, sizeof reply / sizeof reply[0]);
        reply[sizeof reply / sizeof reply[0] - 1] = L'\0';
        return std::wcscmp(reply, L"stopped") != 0;
    }

    void stop() override { send(L"stop bgm"); }
    void close() override { send(L"close bgm"); }

private:
    void send(const std::wstring& command) { send_(command.c_str(), nullptr, 0); }

    mcisender send_;
};

}  // namespace

std::unique_ptr<mididevice> makemcidevice(mcisender send) { return std::make_unique<mcidevice>(std::move(send)); }

mididevice& mididevice::system() {
    // No MCI result is looked at: a command that fails has no effect, and so does all that
    // follows it.
    static std::unique_ptr<mididevice> d = makemcidevice([](const wchar_t* command, wchar_t* reply, std::uint32_t n) {
        if (mcisendstring send = mcisend()) send(command, reply, reply ? n : 0, nullptr);
    });
    return *d;
}

}  // namespace rvk
