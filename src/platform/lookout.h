// Looks at places that may never answer (a network share that has gone away, a FUSE server
// gone quiet, a disk that does not wake), side by side, each within a bound.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rvk {

class lookout {
public:
    // One look, as data: what kind of look, the place, and what else the look needs. No field
    // holds a zero byte: a look may be made by another process, which takes the fields as its
    // arguments; a request that holds one is answered with nothing.
    using request = std::vector<std::string>;
    // Makes one look: what the request's look found, as bytes of the caller's own form.
    using answerer = std::function<std::string(const request&)>;

    virtual ~lookout() = default;
    // Answers the requests side by side and waits for them until bound has passed: the bytes of
    // each answer, in the requests' order, nothing for each that had not answered by then (or
    // failed). A look that has not answered is ended where it can be and left behind where it
    // cannot, never waited for again; answer must touch nothing of the caller's that may go away.
    virtual std::vector<std::optional<std::string>> look(const std::vector<request>& requests, const answerer& answer,
                                                         std::chrono::milliseconds bound) = 0;

    // This system's. On POSIX systems each look is a probe: this program started again, whose
    // main hands its arguments to answerprobe, so answer must be what that main answers with
    // (answer is called here only for a request no process can be had for, without the bound).
    // A thread that waits in the kernel for a file system that never answers could not be
    // stopped and would keep the program from ever ending; a probe is killed at the bound, and
    // all of them when an interrupt ends the run. On Windows a thread for each.
    static lookout& system();
    // In this process, a thread for each look, which calls answer there.
    static lookout& threads();
};

// Whether a field of the request holds a zero byte, which no process's argument can: such a
// request is answered with nothing by every lookout, whether or not it starts processes.
bool holdszero(const lookout::request& r);

// First thing in the main of a program that looks with lookout::system, before any set-up of
// the process: when the arguments are a probe's (the program started again by the system's
// lookout), answers the request they carry with answer, writes the answer back and gives the
// status to end with; nothing for any other arguments (and on Windows, which has no probes).
std::optional<int> answerprobe(int argc, char** argv, const lookout::answerer& answer);

}  // namespace rvk
