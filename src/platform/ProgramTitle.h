#pragma once

// The program's name and version, as the window's caption, the error box's and the command
// line's --version show it.
inline constexpr char ProgramTitle[] = "Strumlet " STRUMLET_VERSION;
