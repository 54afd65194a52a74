#pragma once

// What a POSIX directory disk keeps for one run: its root, its view of the host directories it
// reached, and the files it is writing.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/host/WriteTarget.h"
#include "dos/posix/Descriptor.h"
#include "dos/posix/DirectoryCache.h"
#include "dos/posix/DosTime.h"
#include "dos/posix/KnownDirectories.h"

namespace reelpack::posix {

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

// How a file being written stands apart from its name until its close commits it.
enum class TemporaryForm : std::uint8_t {
    None,     // the handle writes the file itself, or nothing
    Unnamed,  // a file of its directory with no name at all (O_TMPFILE), linked at commit
    Named,    // a file under a temporary name that no DOS search sees, renamed at commit
};

// Whether files are written as unnamed files where the file system offers them. Never is for
// file systems that claim to offer them and then misbehave, and for tests of the named path.
enum class UnnamedFiles : std::uint8_t { WhereOffered, Never };

// One open file of the disk.
struct OpenFile {
    int descriptor = -1;
    bool canRead = false;
    bool canWrite = false;
    WriteTarget writeTarget = WriteTarget::None;
    // The host path of the directory the file lies in (which names the directory's view) and its
    // names. For a handle that can write also the directory itself (a descriptor the disk holds
    // for the run), under which the file is committed.
    int directory = -1;
    dev_t device = 0;
    std::string directoryPath;
    std::string dosName;
    std::string hostName;
    bool nameIsNew = false;
    TemporaryForm temporaryForm = TemporaryForm::None;
    // The permission bits the file was made with, and those of the file it is a copy of.
    mode_t createdMode = 0;
    std::optional<mode_t> sourcePermissions;
    // The bits of the file it replaces or is written over, which a replacement keeps.
    std::optional<mode_t> replacedMode;
    std::uint64_t replacedLinks = 0;
    // An existing file opened for writing whose first write made it a replacement: its commit
    // goes only over the file it opened, not over another program's save of the name since.
    bool replacesOpenedFile = false;
    // The temporary name of the file (a named one, or an unnamed replacement once linked before
    // its rename), and its place in the list a signal handler empties.
    std::string temporaryName;
    std::optional<std::size_t> temporarySlot;
    // Writing out held writes failed: the close abandons a replacement.
    bool writeFailed = false;
    // The file's time when a handle that cannot write opened it, and all the host said of it then.
    std::optional<timespec> timeAtOpen;
    struct stat infoAtOpen {};
    ReadWindow window;
    HeldWrites held;
};

// The last modification time turned into DOS's date and time, and what it gave.
struct StampMemo {
    std::optional<time_t> seconds;
    PackedDateTime packed{};
};

struct DiskState {
    // The root as given, as the run found it at start (beneath which every write stays), and the
    // host's own path of it (links resolved).
    std::string root;
    Descriptor rootDescriptor;
    dev_t rootDevice = 0;
    std::string canonicalRoot;

    DirectoryCache directories;
    KnownDirectories knownDirectories;

    // The directories reached through a symbolic link that the disk has written in, each opened
    // beneath the root once and held, by the host path it was reached by.
    std::unordered_map<std::string, Descriptor> writableDirectories;

    StampMemo lastStamp;

    UnnamedFiles unnamedFiles = UnnamedFiles::WhereOffered;
    // The process's file mode creation mask, which new files' permission bits go through.
    mode_t creationMask = 022;
    // File systems that refused an unnamed file, which are not asked again.
    std::vector<dev_t> withoutUnnamedFiles;
    // The host refused to link a descriptor by itself (AT_EMPTY_PATH), so links go through /proc.
    bool linksThroughProc = false;

    // Name the temporary files.
    long processId = 0;
    std::size_t temporarySequence = 0;
    // One directory on each file system written, for the flush before a run's closing lines.
    std::vector<std::pair<dev_t, Descriptor>> writtenDisks;
};

}  // namespace reelpack::posix
