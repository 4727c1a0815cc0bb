// The installer's fixed screens.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/console.h"
#include "platform/resources.h"

namespace rvk {

// Printed once at start, while the music begins; the driver holds it on the screen.
extern const char* const dedication;

// Flushes out and sizes the console, throws away what was typed at it so far (a console's
// discardinput), then prints the screen of the mode: in normal mode the
// banner art, title, credits and menu with its prompt; in test mode the notices, the built-in
// region positions and the test menu. On a console still narrower than a banner row after the
// resize, the banner's rows are cut to its width less one column. The banner resource is loaded
// in both modes; errortype resource when it cannot be had, before any text is printed. A folder
// given (the game's, found elsewhere, as the console shows it) is named on a line of its own
// above the menu.
void showmenu(bool testmode, std::ostream& out, console& con, resources& res, const std::string& folder = {});

}  // namespace rvk
