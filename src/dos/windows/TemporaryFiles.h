#pragma once

// The temporary files a run is writing, where the console control handler can reach them. A new
// or replaced file is written under a temporary name and moved over its own name only when it is
// whole; Ctrl-C, Ctrl-Break or closing the console removes these files before the run ends, so
// that it leaves each name with its old file or the whole new one. The handler runs on a thread
// of its own at any moment, which is why this list, alone of the program's state, lives outside
// the run.

#include <cstddef>
#include <optional>
#include <string>

namespace reelpack::windows {

// Keeps `path` for removal should the run be cut off. Nothing when the list is full, which the
// handle table's size rules out.
std::optional<std::size_t> RememberTemporaryFile(const std::wstring& path);
void ForgetTemporaryFile(std::size_t slot);

// Moves the temporary file of `slot`, which now stands at `from`, over `name`, replacing what
// stood there, and forgets it; the host's error when the move failed (the file is then still
// remembered). The list is held
// meanwhile, so that a run cut off then neither removes a file already committed nor leaves one
// half done.
unsigned long CommitTemporaryFile(std::size_t slot, const std::wstring& from, const std::wstring& name);

// Removes every file still remembered and ends the process with `exitCode`; never returns.
[[noreturn]] void RemoveTemporaryFilesAndEnd(unsigned exitCode);

}  // namespace reelpack::windows
