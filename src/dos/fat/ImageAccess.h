#pragma once

// The bytes of a disk image as the FAT engine reaches them: read and write at an offset, the size,
// and a flush. The engine never writes past the image's size, so an image never grows or shrinks
// under it. A host file (posix/ImageFile.h) and an image in memory (MemoryImage.h) stand behind it.

#include <cstdint>
#include <span>

#include "dos/Dos.h"

namespace reelpack::fat {

// The host's identity of an image file: the same whichever path, link or mapping leads to the file
// (on POSIX its device and inode), so that a run can tell whether it holds the file already.
struct ImageFileIdentity {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const ImageFileIdentity&) const = default;
};

enum class ImageWrites : std::uint8_t {
    Allowed,
    Refused,  // the image is a write-protected disk
};

class ImageAccess {
public:
    virtual ~ImageAccess() = default;

    // Reads exactly `buffer.size()` bytes at `offset`. Bytes past the image's end are a read fault
    // (30), as a sector that is not there.
    [[nodiscard]] virtual DosStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;

    // Writes all of `bytes` at `offset`, inside the image. 19 when the image refuses writes; a
    // failed write is a write fault (29). One call is one step: a run cut off between two calls
    // leaves the image with the first written and the second not.
    [[nodiscard]] virtual DosStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;

    [[nodiscard]] virtual DosStatus Flush() = 0;

    virtual std::uint64_t Size() const = 0;
    virtual ImageWrites Writes() const = 0;
};

}  // namespace reelpack::fat
