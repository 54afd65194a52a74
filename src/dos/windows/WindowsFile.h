#pragma once

// An open file of a Windows directory disk: a Win32 handle, written whole (WholeFiles.h).

#include "dos/Disk.h"
#include "dos/windows/DiskState.h"

namespace reelpack::windows {

class WindowsFile final : public DiskFile {
public:
    WindowsFile(DiskState& disk, OpenFile&& file);
    ~WindowsFile() override;
    WindowsFile(const WindowsFile&) = delete;
    WindowsFile& operator=(const WindowsFile&) = delete;

    DosStatus Read(std::span<std::uint8_t> bytes, std::size_t& done) override;
    DosStatus Write(std::span<const std::uint8_t> bytes, std::size_t& done) override;
    DosStatus EndHere() override;
    DosStatus Seek(std::uint32_t position) override;
    DosStatus Tell(std::uint32_t& position) override;
    DosStatus GetTime(FileTime& time) override;
    DosStatus SetTime(const FileTime& time) override;
    std::optional<FileStamp> Stamp() const override;
    DosStatus Close(CloseAction action) override;

private:
    // The first write through a handle that opened an existing file for writing starts its
    // replacement.
    DosStatus StartWriting();
    // Lowers `count` to what a read from the position may ask the host for; a read fault (30)
    // past DOS's largest size of a file larger than that.
    DosStatus ReadAllowed(std::size_t& count);

    DiskState& disk_;
    OpenFile file_;
};

}  // namespace reelpack::windows
