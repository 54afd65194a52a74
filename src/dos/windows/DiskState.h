#pragma once

// What a Windows directory disk keeps for one run: its root, the listing its searches go
// through, and the files it is writing.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/host/WriteTarget.h"
#include "dos/windows/FileVersion.h"
#include "dos/windows/HostHandle.h"
#include "dos/windows/HostListing.h"

namespace reelpack::windows {

// One open file of the disk.
struct OpenFile {
    HostHandle handle;
    bool canWrite = false;
    WriteTarget writeTarget = WriteTarget::None;
    // For a handle that can write: the directory the file lies in and the name it is committed
    // under, and the attributes a replaced file had (hidden, system), which its replacement keeps.
    std::wstring directoryPath;
    std::wstring hostName;
    DWORD keptAttributes = 0;
    // The temporary file of a replacement, and its place in the list the console handler empties.
    std::wstring temporaryPath;
    std::optional<std::size_t> temporarySlot;
    // The version of an existing file the handle opened, as it stood then; nothing for a file the
    // handle makes itself.
    std::optional<FileVersion> opened;
    // An existing file opened for writing whose first write made it a replacement: its commit goes
    // only over the version it opened, not over another program's save of the name since.
    bool replacesOpenedFile = false;
};

// The last directory a search listed. It serves the search's next match while the disk changed
// nothing and the directory's own time is the same, so that a search of a large directory does
// not read it once for each name.
struct SearchListing {
    std::wstring directory;
    std::uint64_t generation = 0;
    FILETIME stamp{};
    std::vector<HostEntry> entries;
};

struct DiskState {
    // The root in the \\?\ form, and where it really lay when the run started (every link on its
    // way resolved), beneath which every file opened for writing must lie.
    std::wstring root;
    std::optional<std::wstring> finalRoot;

    // Counts the disk's own changes to its directories.
    std::uint64_t generation = 0;
    std::optional<SearchListing> listing;

    // Name the temporary files.
    unsigned long processId = 0;
    std::size_t temporarySequence = 0;
    // The files written, for the flush before a run's closing lines.
    std::vector<std::wstring> writtenFiles;
};

}  // namespace reelpack::windows
