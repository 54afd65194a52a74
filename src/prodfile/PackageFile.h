#pragma once

// File kinds, header tags and block transfers: how the package layer opens and recognises one of
// the package's files.

#include <cstdint>

#include "dos/Dos.h"

namespace reelpack {

enum FileKind : std::uint16_t {
    KindOther = 0,
    KindChart = 1,
    KindShow = 4,
    KindTemplate = 7,
};

// Statuses the package layer adds to the DOS statuses.
inline constexpr DosStatus StatusWrongKind = 9;
inline constexpr DosStatus StatusIsDirectory = 16;

inline constexpr std::uint16_t BlockSize = 512;

// One open package file: the outcome of the last operation, then the transfer record that reads
// and writes pass to the DOS services.
struct FileBlock {
    DosStatus status = 0;
    TransferBlock transfer;
};

// True, with the file open in `fileBlock`, when the open succeeded.
[[nodiscard]] bool OpenPackageFile(DosServices& dos, const PathString& name, FileBlock& fileBlock, std::uint8_t mode);

// True when the open file begins with the tag of `kind` (1, 4 or 7; a chart also with the older
// tag "PCOK", which sets `olderLayout`). Otherwise closes the file and leaves status 9.
[[nodiscard]] bool CheckFileTag(DosServices& dos, bool& olderLayout, FileBlock& fileBlock, FileKind kind);

// Moves `blockCount` blocks of 512 bytes from block `firstBlock` on. The file stays open either way,
// and the outcome is the block's status, which a caller that goes on regardless looks at later;
// the result repeats it for a caller that goes on only on success.
bool ReadBlocks(DosServices& dos, FileBlock& fileBlock, std::uint8_t* buffer, std::uint16_t blockCount,
                std::uint16_t firstBlock);
bool WriteBlocks(DosServices& dos, FileBlock& fileBlock, std::uint8_t* buffer, std::uint16_t blockCount,
                 std::uint16_t firstBlock);

}  // namespace reelpack
