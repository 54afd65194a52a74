#pragma once

// The check that a name found by a directory search stands for an ordinary file, not for a
// directory or a piece of path syntax.

#include "dos/Dos.h"

namespace reelpack {

// True when `name` in the current directory is an existing file that is not a directory (status 0)
// or names nothing (status 2); false with status 16 for a directory or path syntax, or the search's
// status.
[[nodiscard]] bool IsPlainFileName(DosServices& dos, DosStatus& status, const PathString& name);
// True for a text that can only name a directory: empty, a bare drive, or ending in a separator.
[[nodiscard]] bool LooksLikeDirectory(const PathString& path);

}  // namespace reelpack
