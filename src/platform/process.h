// What every program of this system sets up for its whole process: one call, first thing in main.
#pragma once

namespace rvk {

// On POSIX systems: a reader that has gone away (a closed pipe) and the file size limit make a
// write fail instead of ending the process, so the run goes on and reports as it does on Windows;
// a standard stream that is closed at start gets the null device, so that no file opened later
// takes its number and receives console text; and an interrupt that ends the run gives the
// terminal back as a key wait found it. On Windows every DLL loaded after the start comes from
// the system folder alone, never from the program's folder or the current one.
void startprocess();

// For a program that talks with the player at its console (the installer's run) and may be
// started from a file manager. On Linux and other POSIX desktops a double-click runs it with no
// one to talk to: standard input the null device (or closed) and standard output no terminal,
// while a desktop session is there (DISPLAY or WAYLAND_DISPLAY). Then it starts itself again,
// by its own absolute path and in the same working folder, in the first terminal of a fixed list
// of absolute paths that exists (Konsole, GNOME's terminals, xfce4-terminal,
// x-terminal-emulator, xterm), never through a shell or PATH, and does not return. Input from a
// pipe or a file is never taken for a double-click; with no terminal to be had, and when it was
// started from one such terminal already, it returns and the run goes on as it is. On Windows,
// which gives a console program a window of its own when it is started so, it returns at once.
void takeconsolewindow();

}  // namespace rvk
