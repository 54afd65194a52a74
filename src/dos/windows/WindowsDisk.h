#pragma once

// A Windows directory as a DOS disk: its root is a directory of the host (a drive's folder, a
// UNC share), every directory below it whose own name is a valid 8.3 name is a DOS directory,
// and every such file a DOS file, looked up without regard to case. Searches return names
// sorted, since a host directory's own order means nothing to DOS, and so that every run over a
// tree prints the same lines as on any other host.

#include <memory>
#include <string>

#include "dos/Disk.h"
#include "dos/windows/DiskState.h"

namespace reelpack::windows {

class WindowsDisk final : public Disk {
public:
    // The disk whose root is the host directory `root` (UTF-8, absolute or relative to the host's
    // current directory). Where the root really lies is taken now, when it is there: every later
    // write stays beneath it.
    explicit WindowsDisk(const std::string& root);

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

    // The host directory that DOS reaches as `directory`, in the \\?\ form.
    DosStatus HostDirectoryOf(const DirectoryNames& directory, std::wstring& hostPath);

    // Where the root really lay at start, in the \\?\ form; nothing when it was not there.
    const std::optional<std::wstring>& FinalRoot() const { return state_.finalRoot; }

private:
    DosStatus EnterRoot();
    DosStatus Reach(const DirectoryNames& directory, std::wstring& hostPath);

    // A name in a reached directory, looked up.
    struct Named {
        std::wstring directory;
        std::string dosName;
        std::optional<HostEntry> entry;  // none when no entry has the name
        std::wstring hostPath;           // of the entry
    };
    DosStatus LookUp(const DirectoryNames& directory, const FcbName& name, Named& named);

    enum class WriteOpening : std::uint8_t { Update, Create };
    DosStatus OpenForWriting(const Named& named, WriteOpening opening, OpenFile& file);
    // A handle that writes, for `file`, or the status that refused it (nothing is left behind).
    DosStatus StartWritingHandle(const Named& named, WriteOpening opening, std::unique_ptr<DiskFile>& file);

    const std::vector<HostEntry>* SearchEntries(const std::wstring& directory, DosStatus& status);

    DiskState state_;
};

// The identity of what lies at a host path (links followed): volume serial and file index.
std::optional<DiskObjectId> HostObjectIdentity(const std::wstring& hostPath);

}  // namespace reelpack::windows
