#pragma once

// Files written whole, and confined to their drive. A file the program creates or replaces is
// written under a temporary name beside its own, and its close moves it over the name
// (MoveFileExW, replacing) unless a write to it failed; then the close removes it and whatever
// stood under the name stays. Every file opened for writing is checked, by where its handle
// really lies, to be beneath its drive's root: a junction or link on the way that leads out
// refuses the operation with 5.

#include <windows.h>

#include "dos/Disk.h"
#include "dos/Dos.h"
#include "dos/windows/DiskState.h"

namespace reelpack::windows {

// The access and sharing of every handle that writes: all three sharing modes, as DOS's own
// files shared, so that the console handler can remove a temporary file while it is open.
inline constexpr DWORD writingAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
inline constexpr DWORD everySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// 0 when the handle lies beneath the disk's root; 5 when it does not (or cannot be told).
DosStatus CheckConfined(const DiskState& disk, HANDLE handle);

// Makes the temporary file of `file` in its directory, with the attributes a replaced file had
// and the access list of `replaced` (the file it replaces, open; null for a new name). A
// temporary file that cannot be given that list is refused, as by a directory that takes no new
// name. ERROR_SUCCESS with the handle in `file`, or the host's error.
DWORD CreateTemporaryFile(DiskState& disk, OpenFile& file, HANDLE replaced);

// Where a directory refuses a temporary name, a file that may be written and has no other link
// is written in place instead, as DOS wrote it.
bool MayWriteInPlace(DWORD hostError, const BY_HANDLE_FILE_INFORMATION& existing);

// The first write through a handle that opened an existing file for writing: the whole file is
// copied into a temporary file, and the handle goes on there from the same position. A file that
// another program wrote since it was opened is not written over: a read fault (30).
DosStatus StartReplacement(DiskState& disk, OpenFile& file);

// Where the temporary file of a replacement stands now, taken from its handle before it is
// closed: a directory that another program moved while the run held it is followed where it
// went, and the file is committed there.
void FollowMovedDirectory(OpenFile& file);

// The end of a handle that can write: a replacement is committed, or abandoned when `action` says
// so; the handle is closed either way. The replacement of a file opened for writing is abandoned
// too, with a read fault (30), where its name no longer holds the version that was opened.
DosStatus FinishWrittenFile(DiskState& disk, OpenFile& file, CloseAction action);

// Removes a replacement that will never be committed, and closes its handle.
void AbandonWrittenFile(OpenFile& file);

// Everything written so far goes to the disk: each file written is flushed.
DosStatus FlushWrittenFiles(DiskState& disk);

}  // namespace reelpack::windows
