#pragma once

// The DOS services: the only way the rest of the program reaches files, directories, drives and
// searches. Every operation returns a DosStatus, never throws, and keeps its state in the
// DosServices object of the run. What DOS does on any disk is kept here once (drive letters,
// paths, 8.3 names, wildcards, handles, searches, critical errors); each drive letter maps to one
// disk beneath these rules (Disk.h), such as a host directory.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/BoundedText.h"
#include "dos/ByteImage.h"

namespace reelpack {

using DosStatus = std::uint16_t;

// Drops a status on purpose, the one way the program does so. It is right only where no outcome
// could change what happens next: the close of a file that was only read, the clean-up after a
// failure that has been reported already, the return to the starting directory as a run ends.
inline void IgnoreStatus(DosStatus /*status*/) {}

// DOS error numbers the program meets, and the statuses the services make themselves.
inline constexpr DosStatus DosOk = 0;
inline constexpr DosStatus DosErrorFileNotFound = 2;
inline constexpr DosStatus DosErrorPathNotFound = 3;
inline constexpr DosStatus DosErrorTooManyOpenFiles = 4;
inline constexpr DosStatus DosErrorAccessDenied = 5;
inline constexpr DosStatus DosErrorInvalidHandle = 6;   // made by the services for handles 0 to 4
inline constexpr DosStatus DosErrorShortTransfer = 14;  // made by the services: fewer bytes moved than asked
inline constexpr DosStatus DosErrorNoMoreFiles = 18;    // never returned: a search end is reported as 2
inline constexpr DosStatus DosErrorWriteProtected = 19;
inline constexpr DosStatus DosErrorDriveNotReady = 21;
inline constexpr DosStatus DosErrorWriteFault = 29;
inline constexpr DosStatus DosErrorReadFault = 30;
inline constexpr DosStatus DosErrorGeneralFailure = 31;
inline constexpr DosStatus DosErrorFileExists = 80;

// Critical-error codes as DOS passes them to the handler; the status is 19 + the code.
inline constexpr std::uint8_t CriticalWriteProtect = 0;
inline constexpr std::uint8_t CriticalDriveNotReady = 2;
inline constexpr std::uint8_t CriticalWriteFault = 10;
inline constexpr std::uint8_t CriticalReadFault = 11;
inline constexpr std::uint8_t CriticalGeneralFailure = 12;

// Open modes.
inline constexpr std::uint8_t DosOpenRead = 0;
inline constexpr std::uint8_t DosOpenReadWrite = 2;

// Attribute bits of a search match.
inline constexpr std::uint8_t DosAttributeReadOnly = 0x01;
inline constexpr std::uint8_t DosAttributeHidden = 0x02;
inline constexpr std::uint8_t DosAttributeSystem = 0x04;
inline constexpr std::uint8_t DosAttributeVolumeLabel = 0x08;
inline constexpr std::uint8_t DosAttributeDirectory = 0x10;
inline constexpr std::uint8_t DosAttributeArchive = 0x20;

// The record a read or write works on.
struct TransferBlock {
    std::uint16_t handle = 0;
    std::uint16_t count = 0;         // bytes asked for
    std::uint8_t* buffer = nullptr;  // the caller's memory, at least `count` bytes
    std::uint16_t done = 0;          // bytes actually moved; 0 after a failure or a refused handle
};

// The buffer of one directory search: byte 0 spare, bytes 1 to 43 laid out as DOS's disk transfer
// area. Bytes 1 to 21 carry the search's own state between find-first and find-next, so that any
// number of searches can be in progress at once, each in its own buffer.
struct FindBuffer {
    static constexpr std::size_t size = 44;
    static constexpr std::size_t searchStateOffset = 1;  // 21 bytes
    static constexpr std::size_t searchStateSize = 21;
    static constexpr std::size_t attributeOffset = 22;
    static constexpr std::size_t timeOffset = 23;
    static constexpr std::size_t dateOffset = 25;
    static constexpr std::size_t sizeOffset = 27;
    static constexpr std::size_t nameOffset = 31;  // length byte, then at most 12 characters

    std::array<std::uint8_t, size> bytes{};

    std::uint8_t Attribute() const { return bytes[attributeOffset]; }
    bool IsDirectory() const { return (Attribute() & DosAttributeDirectory) != 0; }
    PathString FoundName() const
    {
        // Read byte by byte: GCC 12 misreads the bounds of a field copy here at -O2.
        const std::size_t length = bytes[nameOffset] < 12 ? bytes[nameOffset] : 12;
        PathString name;
        for (std::size_t i = 0; i < length; ++i) name.Append(static_cast<char>(bytes[nameOffset + 1 + i]));
        return name;
    }
};

// How a run uses a drive that maps a disk image: an image only read is locked shared, so that runs
// that only read it go side by side, and takes no writes.
enum class DriveUse : std::uint8_t { ReadAndWrite, ReadOnly };

// What the host gives the DOS services at start: the root directory of each mapped drive letter
// and the host's current directory.
struct HostConfig {
    std::array<std::optional<std::string>, 26> driveRoots;  // index 0 is A:
    // For a root that is a hard disk image, its partition: 0 the first FAT partition, 1 to 4 that
    // one, -1 a setting that names no partition (the drive is then not ready).
    std::array<int, 26> drivePartitions{};
    std::array<DriveUse, 26> driveUses{};  // for images only; ReadAndWrite unless the mode says otherwise
    std::string hostCurrentDirectory;

    // REELPACK_DRIVE_A ... REELPACK_DRIVE_Z and REELPACK_PARTITION_A ... REELPACK_PARTITION_Z from
    // the environment; C: is the current directory when REELPACK_DRIVE_C is not set.
    static HostConfig FromEnvironment();
};

struct DosState;

// The DOS layer's state for one run: the drive table, the current drive and directories, the
// handle table and the pending critical error.
struct DosServices {
    DosServices();
    ~DosServices();
    DosServices(const DosServices&) = delete;
    DosServices& operator=(const DosServices&) = delete;

    // 0: none; otherwise the critical-error code + 1, as the handler records it.
    std::uint8_t pendingCriticalError = 0;
    std::unique_ptr<DosState> state;

    // Tests of real faults set this to act between two DOS operations (turn a disk read-only,
    // take a drive away) at an exact point of a run. It runs at the start of the file, directory
    // and search services with the service's name and the name or path it was given (empty for a
    // service on a handle). The program never sets it.
    std::function<void(std::string_view service, std::string_view path)> beforeService;
};

inline void RunBeforeServiceHook(DosServices& dos, std::string_view service, std::string_view path = {})
{
    if (dos.beforeService) dos.beforeService(service, path);
}

// Attaches the run to the host: builds the drive table, selects the drive that holds the host's
// current directory and sets its current directory. On a set-up error (the host's current
// directory lies on no drive, or has no DOS form) returns false with a one-line explanation.
[[nodiscard]] bool DosAttachHost(DosServices& dos, const HostConfig& config, std::string& error);

void DosInstallCriticalErrorHandler(DosServices& dos);
[[nodiscard]] DosStatus DosTakeCriticalError(DosServices& dos);

// A full path such as C:\SHOWS\Q1, or C:\ at a root. Never fails.
void DosGetCurrentDirectory(DosServices& dos, PathString& path);
[[nodiscard]] DosStatus DosChangeDirectory(DosServices& dos, const PathString& path);

[[nodiscard]] DosStatus DosOpen(DosServices& dos, const PathString& name, std::uint8_t mode, std::uint16_t& handle);
[[nodiscard]] DosStatus DosCreate(DosServices& dos, const PathString& name, std::uint16_t& handle);
[[nodiscard]] DosStatus DosClose(DosServices& dos, std::uint16_t handle);
[[nodiscard]] DosStatus DosDelete(DosServices& dos, const PathString& name);
[[nodiscard]] DosStatus DosRead(DosServices& dos, TransferBlock& block);
[[nodiscard]] DosStatus DosWrite(DosServices& dos, TransferBlock& block);
[[nodiscard]] DosStatus DosSeek(DosServices& dos, std::uint16_t handle, std::uint32_t position);
[[nodiscard]] DosStatus DosTell(DosServices& dos, std::uint16_t handle, std::uint32_t& position);

// Searches with the attribute mask 16h; `pattern` is read only when `first` is true.
[[nodiscard]] DosStatus DosFind(DosServices& dos, bool first, const PathString& pattern, FindBuffer& buffer);
[[nodiscard]] DosStatus DosFindFirst(DosServices& dos, const PathString& pattern, FindBuffer& buffer);

[[nodiscard]] DosStatus DosCopyFileTime(DosServices& dos, std::uint16_t source, std::uint16_t target);

// The version of the file that the handle opened, where its disk can tell (Disk.h's FileStamp).
struct FileStamp;
std::optional<FileStamp> DosFileStamp(DosServices& dos, std::uint16_t handle);

// Closes a handle that was writing and drops what it wrote: whatever stood under the name stays.
void DosAbandon(DosServices& dos, std::uint16_t handle);

// The file open as `target` is a copy of the one open as `source`: it will be readable by no one
// the source is not readable by. Fails only with an invalid handle.
[[nodiscard]] DosStatus DosLimitAccessToSource(DosServices& dos, std::uint16_t source, std::uint16_t target);

// Puts everything the run has written so far on the disk, as a program does before it reports
// that a copy is done: a stick pulled out after that holds what the report claims. Fails with the
// status of the first disk that could not be flushed.
[[nodiscard]] DosStatus DosFlushDisks(DosServices& dos);

std::uint32_t MulWords(std::uint16_t a, std::uint16_t b);

// True when the two paths (as DosChangeDirectory takes them) both lead to existing directories that
// are one and the same host directory, through different drive letters or symbolic links included.
[[nodiscard]] bool DosSameDirectory(DosServices& dos, const PathString& first, const PathString& second);

// True when the two names (as DosOpen takes them) both lead to existing entries that are one and
// the same host file: a hard link, or one file reached through two mappings or symbolic links.
[[nodiscard]] bool DosSameFile(DosServices& dos, const PathString& first, const PathString& second);

}  // namespace reelpack
