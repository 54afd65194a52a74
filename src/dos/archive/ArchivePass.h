#pragma once

// One pass of libarchive over an archive file, from its first byte: the members' headers one
// after another, and the data of the member the pass stands at. Each kind of archive is told by
// its content, whatever the file is called. A pass reads the file through a descriptor that the
// disk holds for the run, so that every pass meets the very file that was mounted, even when
// another has since been put under its name.

#include <cstdint>
#include <memory>
#include <vector>

#include "dos/Dos.h"
#include "dos/archive/LibArchive.h"

namespace reelpack::archive {

class ArchivePass {
public:
    ArchivePass() = default;
    ArchivePass(ArchivePass&&) noexcept = default;
    ArchivePass& operator=(ArchivePass&&) noexcept = default;
    ArchivePass(const ArchivePass&) = delete;
    ArchivePass& operator=(const ArchivePass&) = delete;

    // Starts a pass over the file open at `descriptor`; 21 when libarchive reads no archive in it.
    [[nodiscard]] static DosStatus Start(int descriptor, ArchivePass& pass);

    // The first member's header, as NextHeader gives it, but 21 where the archive that libarchive
    // reads is none: a file of no bytes, or one that starts with a block of zeros, which libarchive
    // takes for a tar file's end (a FAT image whose boot sector was wiped, say).
    [[nodiscard]] DosStatus FirstHeader(archive_entry*& entry);

    // The next member's header: 0 and the entry (valid until the next call), 2 at the end of the
    // archive, 30 at damage that ends the list.
    [[nodiscard]] DosStatus NextHeader(archive_entry*& entry);

    // Up to `bytes.size()` bytes of the current member's data; `done` is 0 at its end. 30 when the
    // data cannot be read (damage, a password, a method libarchive lacks).
    [[nodiscard]] DosStatus ReadData(std::uint8_t* bytes, std::size_t size, std::size_t& done);

    // The kind of archive found (libarchive's ARCHIVE_FORMAT_ numbers), once a header is read.
    int Format() const;

    bool IsOpen() const { return reader_ != nullptr; }

private:
    struct Closer {
        void operator()(struct archive* reader) const { Lib().read_free(reader); }
    };
    // What the read callbacks need: where the file stands for this pass, and the bytes they hand
    // libarchive, which stay valid until the next callback.
    struct Source {
        int descriptor = -1;
        std::int64_t offset = 0;
        std::vector<std::uint8_t> block;
    };
    static la_ssize_t ReadBlock(struct archive* reader, void* source, const void** buffer);
    static la_int64_t SeekTo(struct archive* reader, void* source, la_int64_t offset, int whence);
    static la_int64_t SkipAhead(struct archive* reader, void* source, la_int64_t request);

    std::unique_ptr<Source> source_;  // declared first, so that the reader never outlives it
    std::unique_ptr<struct archive, Closer> reader_;
};

}  // namespace reelpack::archive
