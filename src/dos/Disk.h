#pragma once

// One kind of disk beneath the DOS rules: a host directory, a FAT image. The rules above (drive
// letters, paths and their 67-character limit, 8.3 names and wildcards, the handle table, searches
// in find buffers, critical errors) are the same for every disk and live in the files beside this
// one; a disk only answers for the directories and files it holds. Directories are named by their
// DOS names below the disk's root, upper case; a name is the padded 8.3 form DOS compares.
//
// Every operation returns a DosStatus, DOS's own number for what happened (2 a file not found, 3 a
// directory not found, 5 access refused, 19 a write-protected disk, 21 a drive not ready, 29 and
// 30 write and read faults), and its results through out-parameters valid when it is 0. The whole-
// file and confinement rules of each disk live inside it: a file created or replaced is written so
// that its close commits it whole or abandons it, and nothing is ever written outside the disk.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dos/Dos.h"
#include "dos/DosNames.h"

namespace reelpack {

// A directory: the DOS names from the disk's root down ("SHOWS", "Q1"); empty for the root.
using DirectoryNames = std::vector<std::string>;

// One entry as a search reports it.
struct DiskEntry {
    FcbName name{};  // ".", ".." or an 8.3 name, as DOS sees it
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;  // DOS's packed time and date of the last write
    std::uint16_t date = 0;
    std::uint32_t size = 0;
};

// A file's time of last change, at the disk's own precision.
struct FileTime {
    std::int64_t seconds = 0;  // since 1970, universal time
    std::uint32_t nanoseconds = 0;
};

// Where a search of one directory stands between two matches. The disk alone reads and moves it.
struct SearchCursor {
    std::uint8_t step = 0;            // which part of the directory comes next (the disk's own)
    std::optional<FcbName> lastName;  // the name matched last
    std::uint16_t position = 0;       // where that match stood, in the disk's own order
};

// An object's identity, for telling whether two names lead to one file or one directory.
struct DiskObjectId {
    const void* space = nullptr;  // the set of disks whose numbers can be compared
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const DiskObjectId&) const = default;
};

// Which version of a file a handle opened: the object, its size and its time of last change when
// it was opened. Two opens of one name that give different stamps met different versions.
struct FileStamp {
    DiskObjectId id;
    std::uint64_t size = 0;
    FileTime time;
    bool operator==(const FileStamp& other) const
    {
        return id == other.id && size == other.size && time.seconds == other.time.seconds &&
               time.nanoseconds == other.time.nanoseconds;
    }
};

enum class FileAccess : std::uint8_t { Read, Write, ReadWrite };

// How a file that was written ends: under its name, or gone with whatever stood there kept.
enum class CloseAction : std::uint8_t { Commit, Abandon };

// An open file: a position, and transfers from it.
class DiskFile {
public:
    virtual ~DiskFile() = default;

    // Moves up to `bytes.size()` bytes; fewer only at the end of the file (a read) or when the
    // disk is full (a write, which stops at the byte that does not fit).
    [[nodiscard]] virtual DosStatus Read(std::span<std::uint8_t> bytes, std::size_t& done) = 0;
    [[nodiscard]] virtual DosStatus Write(std::span<const std::uint8_t> bytes, std::size_t& done) = 0;
    // DOS's write of nothing: the file ends at the position.
    [[nodiscard]] virtual DosStatus EndHere() = 0;
    [[nodiscard]] virtual DosStatus Seek(std::uint32_t position) = 0;
    [[nodiscard]] virtual DosStatus Tell(std::uint32_t& position) = 0;
    [[nodiscard]] virtual DosStatus GetTime(FileTime& time) = 0;
    [[nodiscard]] virtual DosStatus SetTime(const FileTime& time) = 0;
    // Who may read and write the file, as the host's permission bits, where the disk keeps any.
    virtual std::optional<std::uint32_t> HostPermissions() const { return std::nullopt; }
    // This file is a copy of one with those permission bits: it is made no more open than its
    // source when it is committed. Nothing, on disks that keep no such bits.
    virtual void LimitAccessTo(std::optional<std::uint32_t> sourcePermissions) { static_cast<void>(sourcePermissions); }
    // The version of an existing file this handle opened; nothing where the disk cannot tell
    // versions apart, or for a file the handle itself makes.
    virtual std::optional<FileStamp> Stamp() const { return std::nullopt; }
    // The file is gone after this whatever it answers.
    [[nodiscard]] virtual DosStatus Close(CloseAction action) = 0;
};

class Disk {
public:
    virtual ~Disk() = default;

    // DOS's drive probe: 0 when the disk is there, 21 when the drive is not ready.
    [[nodiscard]] virtual DosStatus Probe() = 0;

    // 0 when the directory is there; 3 when it is not, or is no directory.
    [[nodiscard]] virtual DosStatus CheckDirectory(const DirectoryNames& directory) = 0;

    // The entry of that name in the directory ("." and ".." included where the directory has
    // them); 2 when there is none. An entry that leads nowhere is none.
    [[nodiscard]] virtual DosStatus Find(const DirectoryNames& directory, const FcbName& name, DiskEntry& entry) = 0;

    // The next entry whose name matches `pattern` after where `cursor` stands (a fresh cursor
    // starts the directory), in the order the disk's searches return names; 2 at the end.
    [[nodiscard]] virtual DosStatus FindNext(const DirectoryNames& directory, const FcbName& pattern,
                                             SearchCursor& cursor, DiskEntry& entry) = 0;

    // Opens an existing file (5 for a directory, and for a read-only file unless only read).
    [[nodiscard]] virtual DosStatus Open(const DirectoryNames& directory, const FcbName& name, FileAccess access,
                                         std::unique_ptr<DiskFile>& file) = 0;
    // Starts a new file, or the empty replacement of an existing one, for reading and writing.
    [[nodiscard]] virtual DosStatus Create(const DirectoryNames& directory, const FcbName& name,
                                           std::unique_ptr<DiskFile>& file) = 0;
    [[nodiscard]] virtual DosStatus Delete(const DirectoryNames& directory, const FcbName& name) = 0;

    // The identity of a directory, or of a name in it; nothing when it is not there.
    virtual std::optional<DiskObjectId> Identity(const DirectoryNames& directory, const FcbName* name) = 0;

    // Everything written to the disk so far is on it.
    [[nodiscard]] virtual DosStatus Flush() = 0;
};

}  // namespace reelpack
