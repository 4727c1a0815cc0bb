// Interrupts from outside the run: Ctrl-C, Ctrl-Break, the console window being closed, and on
// POSIX systems every signal that would end the process and can be caught (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals, ...). Any of them ends the run at
// once: what was registered with atend is undone, and the process ends with the status an
// interrupted program has (on POSIX the signal's own default action, on Windows the Ctrl-C
// status). While a hold is in place (the write into the asset file) an interrupt waits, and ends
// the run when the hold ends. A fault of the process's own cannot wait: it is undone and ends the
// run at once.
#pragma once

namespace rvk {

class interrupts {
public:
    virtual ~interrupts() = default;
    virtual void hold() = 0;
    virtual void release() = 0;

    // Something to undo when an interrupt ends the run: called from the interrupt's own context,
    // so on POSIX systems it may only use async-signal-safe calls. At most a few are kept.
    using undofn = void (*)();
    static void atend(undofn f);

    // This process's interrupts; the handlers are in place from the first call on.
    static interrupts& system();
};

// An interrupt held for as long as this lives.
class holdinterrupts {
public:
    explicit holdinterrupts(interrupts& i) : i_(i) { i_.hold(); }
    ~holdinterrupts() { i_.release(); }
    holdinterrupts(const holdinterrupts&) = delete;
    holdinterrupts& operator=(const holdinterrupts&) = delete;

private:
    interrupts& i_;
};

}  // namespace rvk
