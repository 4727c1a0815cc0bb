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

}  // namespace rvk
