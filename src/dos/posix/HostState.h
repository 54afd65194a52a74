#pragma once

// The host side of the DOS services: what DOS keeps in its own tables (drives, current
// directories, open handles, searches in progress), kept here for one run.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/posix/Descriptor.h"
#include "dos/posix/DirectoryCache.h"
#include "dos/posix/DosNames.h"
#include "dos/posix/KnownDirectories.h"

namespace reelpack::posix {

inline constexpr std::size_t driveCount = 26;
inline constexpr std::size_t defaultDrive = 2;  // C:, where DOS stands when nothing else is known

struct DriveState {
    // The host directory that is the drive's root; none for a letter that is no drive.
    std::optional<std::string> root;
    // The drive's current directory as DOS names below the root ("SHOWS", "Q1").
    std::vector<std::string> currentDirectory;
    // The root as the run found it at start, beneath which every write stays, and the host's
    // own path of it (links resolved).
    Descriptor rootDescriptor;
    std::string canonicalRoot;
};

// The bytes a handle opened for reading only has read ahead: the file's bytes from `start` on,
// `length` of them, of which the caller has been given those before `cursor`. The host's own
// position stands at `start` + `length`.
struct ReadWindow {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint64_t start = 0;
    std::size_t length = 0;
    std::size_t cursor = 0;
    // The host read that filled the window gave fewer bytes than asked: the file ended there.
    bool endSeen = false;
};

// Writes accepted but not yet given to the host, which stand right after the host's position;
// `lastCount` is the size of the write before, 0 when the last operation was no write.
struct HeldWrites {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t length = 0;
    std::size_t lastCount = 0;
};

// How the data written through a handle reaches the file's name.
enum class WriteTarget : std::uint8_t {
    None,             // the handle cannot write
    ReplaceOnWrite,   // an existing file opened for writing: its first write starts a replacement
    Replacement,      // a temporary file that the close renames over the name
    InPlace,          // the file itself, where the directory refuses a temporary name
};

// One open DOS handle.
struct OpenFile {
    int descriptor = -1;
    bool canRead = false;
    bool canWrite = false;
    WriteTarget writeTarget = WriteTarget::None;
    // For a handle that can write: the directory the file lies in, held from the open on, the
    // host path it had then (for the directory's view), and the names the file is committed under.
    Descriptor directory;
    dev_t device = 0;
    std::string directoryPath;
    std::string dosName;
    std::string hostName;
    bool nameIsNew = false;
    // The temporary file of a replacement, and its place in the list a signal handler empties.
    std::string temporaryName;
    std::optional<std::size_t> temporarySlot;
    // A write (or writing out held writes) failed or fell short: the close abandons a replacement.
    bool writeFailed = false;
    // A time given by DosCopyFileTime; DOS keeps it through later writes and sets it at close.
    std::optional<timespec> keptModificationTime;
    bool writtenSinceTimeKept = false;
    // The file's time when a handle that cannot write opened it.
    std::optional<timespec> timeAtOpen;
    ReadWindow window;
    HeldWrites held;
};

// DOS's process handle table has 20 entries, the first five taken by the standard handles.
inline constexpr std::uint16_t firstFileHandle = 5;
inline constexpr std::uint16_t handleTableSize = 20;

// The directory and pattern of a wildcard search, kept here because a find buffer has no room for
// both the pattern and the position of the search.
struct SearchKey {
    std::size_t drive = 0;
    std::string hostDirectory;
    bool isRoot = true;
    FcbName pattern{};
    bool operator<(const SearchKey& other) const
    {
        if (drive != other.drive) return drive < other.drive;
        if (hostDirectory != other.hostDirectory) return hostDirectory < other.hostDirectory;
        if (isRoot != other.isRoot) return isRoot < other.isRoot;
        return pattern < other.pattern;
    }
};

struct HostState {
    HostState();
    ~HostState();
    HostState(const HostState&) = delete;
    HostState& operator=(const HostState&) = delete;

    std::array<DriveState, driveCount> drives{};
    std::size_t currentDrive = defaultDrive;

    std::array<std::optional<OpenFile>, handleTableSize - firstFileHandle> handles{};

    DirectoryCache directories;
    KnownDirectories knownDirectories;

    std::vector<SearchKey> searchKeys;
    std::map<SearchKey, std::uint16_t> searchKeyIds;

    // Name the run's temporary files.
    long processId = 0;
    std::size_t temporarySequence = 0;
    // One directory on each file system the run has written, for the flush before its closing lines.
    std::vector<std::pair<dev_t, Descriptor>> writtenDisks;
};

}  // namespace reelpack::posix
