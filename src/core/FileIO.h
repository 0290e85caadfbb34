#pragma once

#include "Errors.h"

#include <string>
#include <string_view>

// The program's I/O error for a system error number (errno): "File not found" (2),
// "Invalid filename" (3), "Too many open files" (4), "File access denied" (5), or
// "I/O error <errno>" carrying errno itself.
EInOutError InOutError(int systemError);

// The whole content of the file. Throws EInOutError; a name whose directory does not exist, or
// that names a directory, is an "Invalid filename".
std::string ReadFileBytes(const std::string& path);

// Replaces the file's content with the bytes, or creates the file: the bytes go to a new file
// beside it, which takes the old file's place only once everything is written and flushed to
// disk. Throws EInOutError; the old file then stays as it was and no new file is left behind.
// A new file gets the permissions of a normally created file, an existing one keeps its own.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
