#include "dos/windows/WindowsFile.h"

#include <algorithm>
#include <limits>

#include "dos/windows/DosTime.h"
#include "dos/windows/HostErrors.h"
#include "dos/windows/WholeFiles.h"

namespace reelpack::windows {

namespace {

// DOS moves at most 64 KiB in one call.
DWORD HostCount(std::size_t count)
{
    constexpr std::size_t largest = std::numeric_limits<DWORD>::max();
    return static_cast<DWORD>(count < largest ? count : largest);
}

// DOS's largest file: 4 GiB less one byte.
constexpr std::uint64_t largestDosFile = 0xFFFF'FFFFu;

}  // namespace

WindowsFile::WindowsFile(DiskState& disk, OpenFile&& file) : disk_(disk), file_(std::move(file)) {}

WindowsFile::~WindowsFile()
{
    if (file_.handle.IsOpen()) AbandonWrittenFile(file_);
}

DosStatus WindowsFile::StartWriting()
{
    if (file_.writeTarget != WriteTarget::ReplaceOnWrite) return DosOk;
    return StartReplacement(disk_, file_);
}

// Reads end at the size the file had when it was opened, so that a file another program appends
// to is read as it stood, and a file larger than DOS can hold is a read fault past DOS's largest
// size. A handle that writes reads what it wrote.
DosStatus WindowsFile::ReadAllowed(std::size_t& count)
{
    if (file_.canWrite || !file_.opened) return DosOk;
    const LARGE_INTEGER nowhere{};
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(file_.handle.Get(), nowhere, &position, FILE_CURRENT)) {
        return StatusForHostError(GetLastError(), HostActivity::Reading);
    }
    const std::uint64_t size = file_.opened->size;
    const std::uint64_t end = std::min(size, largestDosFile);
    const auto at = static_cast<std::uint64_t>(position.QuadPart);
    if (at >= end) {
        if (size > largestDosFile) return CriticalStatus(CriticalReadFault);
        count = 0;
        return DosOk;
    }
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, end - at));
    return DosOk;
}

DosStatus WindowsFile::Read(std::span<std::uint8_t> bytes, std::size_t& done)
{
    done = 0;
    std::size_t wanted = bytes.size();
    const DosStatus allowed = ReadAllowed(wanted);
    if (allowed != DosOk) return allowed;
    while (done < wanted) {
        DWORD got = 0;
        if (!ReadFile(file_.handle.Get(), bytes.data() + done, HostCount(wanted - done), &got, nullptr)) {
            const DWORD hostError = GetLastError();
            if (hostError == ERROR_HANDLE_EOF) break;
            done = 0;
            return StatusForHostError(hostError, HostActivity::Reading);
        }
        if (got == 0) break;
        done += got;
    }
    return DosOk;
}

DosStatus WindowsFile::Write(std::span<const std::uint8_t> bytes, std::size_t& done)
{
    done = 0;
    const DosStatus started = StartWriting();
    // Replacing needs room for the whole old file first; a disk without it takes nothing.
    if (started == DosErrorShortTransfer) return DosOk;
    if (started != DosOk) return started;
    DWORD put = 0;
    if (WriteFile(file_.handle.Get(), bytes.data(), HostCount(bytes.size()), &put, nullptr)) {
        done = put;
        return DosOk;
    }
    const DWORD hostError = GetLastError();
    if (!IsDiskFull(hostError)) return StatusForHostError(hostError, HostActivity::Writing);
    // A full disk may refuse a whole write of which some bytes would still fit; DOS wrote up to
    // the byte that did not, so the rest is offered one byte at a time.
    done = put;
    while (done < bytes.size()) {
        DWORD one = 0;
        if (!WriteFile(file_.handle.Get(), bytes.data() + done, 1, &one, nullptr) || one != 1) break;
        ++done;
    }
    return DosOk;
}

DosStatus WindowsFile::EndHere()
{
    const DosStatus status = StartWriting();
    if (status != DosOk) return status;
    if (!SetEndOfFile(file_.handle.Get())) return StatusForHostError(GetLastError(), HostActivity::Writing);
    return DosOk;
}

DosStatus WindowsFile::Seek(std::uint32_t position)
{
    LARGE_INTEGER target{};
    target.QuadPart = position;
    if (!SetFilePointerEx(file_.handle.Get(), target, nullptr, FILE_BEGIN)) {
        return StatusForHostError(GetLastError(), HostActivity::Other);
    }
    return DosOk;
}

DosStatus WindowsFile::Tell(std::uint32_t& position)
{
    const LARGE_INTEGER nowhere{};
    LARGE_INTEGER current{};
    if (!SetFilePointerEx(file_.handle.Get(), nowhere, &current, FILE_CURRENT)) {
        return StatusForHostError(GetLastError(), HostActivity::Other);
    }
    // A host file can be longer than DOS's 32-bit positions reach; such a position is not
    // answered with a wrong number.
    if (current.QuadPart < 0 || current.QuadPart > std::numeric_limits<std::uint32_t>::max()) {
        return DosErrorAccessDenied;
    }
    position = static_cast<std::uint32_t>(current.QuadPart);
    return DosOk;
}

DosStatus WindowsFile::GetTime(FileTime& time)
{
    // DOS answers a file's time from what it read when the file was opened; nothing written
    // through a handle that cannot write changes it.
    FILETIME stamp{};
    if (!file_.canWrite && file_.opened) {
        stamp = file_.opened->lastWrite;
    } else if (!GetFileTime(file_.handle.Get(), nullptr, nullptr, &stamp)) {
        return StatusForHostError(GetLastError(), HostActivity::Other);
    }
    time = FileTimeOf(stamp);
    return DosOk;
}

DosStatus WindowsFile::SetTime(const FileTime& time)
{
    const FILETIME stamp = HostTimeOf(time);
    if (!SetFileTime(file_.handle.Get(), nullptr, nullptr, &stamp)) {
        return StatusForHostError(GetLastError(), HostActivity::Other);
    }
    return DosOk;
}

std::optional<FileStamp> WindowsFile::Stamp() const
{
    if (!file_.opened) return std::nullopt;
    // Stamps are compared only with stamps, so they have a space of their own.
    static constexpr char versions = 0;
    const FileVersion& version = *file_.opened;
    FileStamp stamp;
    stamp.id = DiskObjectId{&versions, version.volume, version.index};
    stamp.size = version.size;
    stamp.time = FileTimeOf(version.lastWrite);
    return stamp;
}

DosStatus WindowsFile::Close(CloseAction action)
{
    if (file_.canWrite) {
        if (action == CloseAction::Commit) FollowMovedDirectory(file_);
        return FinishWrittenFile(disk_, file_, action);
    }
    // The handle is gone after this whatever the host answers.
    const DWORD closeError = file_.handle.Close();
    return closeError == ERROR_SUCCESS ? DosOk : StatusForHostError(closeError, HostActivity::Other);
}

}  // namespace reelpack::windows
