// The MIDI sequencer on Windows: MCI's sequencer driven by command strings under one alias.
#include "platform/mididevice.h"

#include <cwchar>

#include <windows.h>

#include <mmsystem.h>  // after windows.h, which it needs

#include "platform/interrupts.h"

namespace rvk {
namespace {

void closeatend() { mciSendStringW(L"close bgm", nullptr, 0, nullptr); }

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
        mciSendStringW(command, reply, reply ? n : 0, nullptr);
    });
    return *d;
}

}  // namespace rvk
