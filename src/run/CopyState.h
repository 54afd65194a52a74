#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "dos/Disk.h"
#include "dos/Dos.h"
#include "prodfile/PackageFile.h"

namespace reelpack {

// Copy mode's state for one run. It is declared here, below the modes, so that the run can own it
// without the run's header reaching up into copy mode; no other mode uses it.
struct CopyState {
    static constexpr std::uint16_t copyBlockSize = 1024;
    std::array<std::uint8_t, copyBlockSize> copyBuffer{};
    TransferBlock copySource;
    TransferBlock copyTarget;
    FindBuffer sharedFindBuffer;
    FileBlock showFileBlock;
    FileBlock workFileBlock;
    // A file that was found could not be copied (its target refused, its source not opened, its
    // data not moved, its copy not committed, or the final flush failed): the copy in the
    // destination is then not complete, even when the walk went on.
    bool fileNotCopied = false;
    // The version of the show that was loaded, and whether /U wrote it back since: the show file
    // copied last must be the one loaded (or the one written back).
    std::optional<FileStamp> loadedShow;
    bool showWrittenBack = false;
};

}  // namespace reelpack
