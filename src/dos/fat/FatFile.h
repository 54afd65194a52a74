#pragma once

// An open file of a FAT image disk. A file opened to be read reads through its chain; a file
// created, or an existing one at its first write, becomes a PendingFile of the engine (Volume.h),
// whose close commits it under its name or abandons it.

#include <memory>
#include <optional>
#include <vector>

#include "dos/Disk.h"
#include "dos/fat/FatDisk.h"
#include "dos/fat/Volume.h"

namespace reelpack::fat {

// Whether the handle may write: an existing file opened for writing starts its replacement from
// a copy of the whole file at its first write, so that bytes past those written stay as they were.
enum class FileWrites : std::uint8_t { Refused, ReplaceOnFirstWrite };

class FatFile final : public DiskFile {
public:
    // An existing file, opened.
    FatFile(std::shared_ptr<SharedVolume> volume, const DirectoryEntry& entry, FileReader&& reader, FileWrites writes);
    // A new file in `directory`, or the empty replacement of an existing one.
    FatFile(std::shared_ptr<SharedVolume> volume, DirectoryRef directory, PendingFile&& file);

    DosStatus Read(std::span<std::uint8_t> bytes, std::size_t& done) override;
    DosStatus Write(std::span<const std::uint8_t> bytes, std::size_t& done) override;
    DosStatus EndHere() override;
    DosStatus Seek(std::uint32_t position) override;
    DosStatus Tell(std::uint32_t& position) override;
    DosStatus GetTime(FileTime& time) override;
    DosStatus SetTime(const FileTime& time) override;
    DosStatus Close(CloseAction action) override;

private:
    DosStatus StartWriting();
    DosStatus ReadAhead(std::span<std::uint8_t> bytes, std::size_t& done);
    void NoteTakenPlace();

    std::shared_ptr<SharedVolume> shared_;  // declared first, so that the volume outlives the files below
    DirectoryRef directory_;
    std::optional<DirectoryEntry> opened_;  // the entry as it stood when it was opened; none for a create
    FileReader reader_;
    FileWrites writes_ = FileWrites::Refused;
    PendingFile pending_;
    std::uint32_t position_ = 0;
    // A write that could not start the replacement: the close reports it, as a commit that failed.
    DosStatus notStarted_ = DosOk;
    bool placeTaken_ = false;  // the replacement took the old file's place, and the listing was told
    // A time given to the file: DOS stamps a written file with it at its close.
    std::optional<FileTime> keptTime_;
    // DOS programs move files in small pieces, and each piece moved to or from the image alone
    // would cost a call of the host. A file being read is read ahead into a window; the pieces
    // written are gathered by the volume's batch (WriteBatch.h).
    std::vector<std::uint8_t> window_;
    std::uint32_t windowAt_ = 0;
};

}  // namespace reelpack::fat
