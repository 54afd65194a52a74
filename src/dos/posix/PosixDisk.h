#pragma once

// A host directory as a DOS disk: its root is a directory of the host, every directory below it
// that has a valid 8.3 name is a DOS directory, and every such file a DOS file, looked up without
// regard to case. Searches return names sorted, since a host directory's own order means nothing.

#include <sys/stat.h>

#include <memory>
#include <string>

#include "dos/Disk.h"
#include "dos/posix/Confinement.h"
#include "dos/posix/DiskState.h"

namespace reelpack::posix {

class PosixDisk final : public Disk {
public:
    // The disk whose root is the host directory `root` (an absolute path). The root is opened now,
    // when it is there: every later write stays beneath what it is now.
    explicit PosixDisk(std::string root);

    DosStatus Probe() override;
    DosStatus CheckDirectory(const DirectoryNames& directory) override;
    DosStatus Find(const DirectoryNames& directory, const FcbName& name, DiskEntry& entry) override;
    DosStatus FindNext(const DirectoryNames& directory, const FcbName& pattern, SearchCursor& cursor,
                       DiskEntry& entry) override;
    DosStatus Open(const DirectoryNames& directory, const FcbName& name, FileAccess access,
                   std::unique_ptr<DiskFile>& file) override;
    DosStatus Create(const DirectoryNames& directory, const FcbName& name, std::unique_ptr<DiskFile>& file) override;
    DosStatus Delete(const DirectoryNames& directory, const FcbName& name) override;
    std::optional<DiskObjectId> Identity(const DirectoryNames& directory, const FcbName* name) override;
    DosStatus Flush() override;

    // The host directory that DOS reaches as `directory`, for the host's own checks at start.
    DosStatus HostDirectoryOf(const DirectoryNames& directory, std::string& hostPath);

    // How many times a host directory was read in full; for checks of the directory cache.
    std::size_t DirectoryReads() const { return state_.directories.DirectoryReads(); }

private:
    // A directory reached: its host path, which keys its view in the directory cache (kept by the
    // disk for the run), and the descriptor the disk holds for it.
    struct Reached {
        const std::string* hostPath = nullptr;
        int descriptor = -1;
        dev_t device = 0;
        LinksOnTheWay links = LinksOnTheWay::None;
    };
    DosStatus Reach(const DirectoryNames& directory, Reached& reached);
    DosStatus EnterRoot(Reached& reached);

    // A name in a reached directory, looked up.
    struct Named {
        Reached directory;
        std::string dosName;
        std::optional<std::string> hostName;     // none when no entry has the name
        const struct stat* entryInfo = nullptr;  // what the entry leads to, when the run knows it
        bool listedAsRegularFile = false;        // so the directory's listing shows it
    };
    DosStatus LookUp(const DirectoryNames& directory, const FcbName& name, Named& named);
    // The same, for the DOS name already in `named`.
    DosStatus LookUpDosName(const DirectoryNames& directory, Named& named);
    // What the named entry leads to, asked of the host where the run does not know it yet.
    DosStatus EntryInfoOf(const Named& named, struct stat& info);
    // The same for an entry of a reached directory, `known` being what the run already holds of it.
    DosStatus EntryInfoOf(const Reached& directory, std::string_view dosName, const std::string& hostName,
                          const struct stat* known, struct stat& info);

    enum class WriteOpening : std::uint8_t { Update, Create };
    DosStatus OpenForWriting(const Named& named, WriteOpening opening, FileAccess access, OpenFile& file);

    DiskState state_;
};

}  // namespace reelpack::posix
