#pragma once

// An open file of a host directory disk: a host descriptor, read ahead or written in gathered runs
// behind DOS's small transfers (HandleBuffers.h), and written whole (WholeFiles.h).

#include "dos/Disk.h"
#include "dos/posix/DiskState.h"

namespace reelpack::posix {

class PosixFile final : public DiskFile {
public:
    PosixFile(DiskState& disk, OpenFile&& file);
    ~PosixFile() override;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    DosStatus Read(std::span<std::uint8_t> bytes, std::size_t& done) override;
    DosStatus Write(std::span<const std::uint8_t> bytes, std::size_t& done) override;
    DosStatus EndHere() override;
    DosStatus Seek(std::uint32_t position) override;
    DosStatus Tell(std::uint32_t& position) override;
    DosStatus GetTime(FileTime& time) override;
    DosStatus SetTime(const FileTime& time) override;
    std::optional<std::uint32_t> HostPermissions() const override;
    void LimitAccessTo(std::optional<std::uint32_t> sourcePermissions) override;
    std::optional<FileStamp> Stamp() const override;
    DosStatus Close(CloseAction action) override;

private:
    // The first write through a handle that opened an existing file for writing starts its
    // replacement.
    DosStatus StartWriting();

    DiskState& disk_;
    OpenFile file_;
};

}  // namespace reelpack::posix
