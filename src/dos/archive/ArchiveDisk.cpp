/*
 * Answers the DOS disk operations from a catalog of the archive's members that MountArchive reads
 * once, so that look-ups, searches and identities need no further read of the archive file. Reach
 * walks a directory path to a catalog index and LookUp finds one entry there; the operations on
 * names build on these two. Open hands out an ArchiveFile that shares the MountedArchive, so the
 * descriptor and the catalog live as long as the disk or an opened file holds them. Operations
 * that would write look the name up first and then refuse.
 */
#include "dos/archive/ArchiveDisk.h"

#include <fcntl.h>

#include <utility>

#include "dos/archive/ArchiveFile.h"
#include "dos/archive/ArchivePass.h"
#include "dos/fat/EntryTimes.h"

namespace reelpack::archive {

namespace {

// A search goes on after the index of its last match in the directory's entries.
constexpr std::uint8_t searchNotBegun = 0;
constexpr std::uint8_t searchAfterEntry = 1;

// Identities: a directory by its index in the catalog, a file by its member's place in the archive.
constexpr std::uint64_t directoryKind = 0;
// The kind keeps directory index 3 and member 3 of the same archive from passing for one object.
constexpr std::uint64_t fileKind = 1;

DiskEntry DiskEntryOf(const CatalogEntry& entry)
{
    DiskEntry found;
    found.name = entry.name;
    // Unpacked onto a FAT disk, every member is a file written since the last backup.
    found.attributes = entry.isDirectory ? DosAttributeDirectory : DosAttributeArchive;
    const fat::DosTimestamp stamp = fat::StampOf(entry.time);
    found.time = stamp.time;
    found.date = stamp.date;
    found.size = entry.isDirectory ? 0 : entry.size;
    return found;
}

}  // namespace

DosStatus MountArchive(const std::string& path, std::shared_ptr<MountedArchive>& mounted)
{
    // Cleared first and set only after the last step, so a failed mount leaves null, which
    // ArchiveDisk takes for a drive that is not ready.
    mounted.reset();
    auto archive = std::make_shared<MountedArchive>();
    archive->file = posix::Descriptor(
        posix::RetryAfterSignal([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); }));
    if (!archive->file.IsOpen()) return DosErrorDriveNotReady;
    // Declared after `archive`, the pass is destroyed before the descriptor it reads from when a
    // step below fails.
    ArchivePass pass;
    if (const DosStatus status = ArchivePass::Start(archive->file.Get(), pass); status != DosOk) return status;
    if (const DosStatus status = ReadCatalog(pass, archive->catalog); status != DosOk) return status;
    mounted = std::move(archive);
    return DosOk;
}

ArchiveDisk::ArchiveDisk(std::shared_ptr<MountedArchive> mounted) : mounted_(std::move(mounted)) {}

// Starts at index 0, the root, which an empty path reaches without entering the loop. For SHOWS\Q1
// it finds SHOWS in directory 0, takes the index that entry carries, say 2, and looks for Q1 in
// directory 2. After a failure `reached` is only where the walk stopped.
DosStatus ArchiveDisk::Reach(const DirectoryNames& directory, std::size_t& reached) const
{
    reached = 0;
    if (!mounted_) return DosErrorDriveNotReady;
    for (const std::string& name : directory) {
        const CatalogEntry* entry = mounted_->catalog.Find(reached, FcbOf(name));
        if (entry == nullptr || !entry->isDirectory) return DosErrorPathNotFound;
        reached = entry->directory;
    }
    return DosOk;
}

// The entry points into the catalog, so it is valid while the mounted archive lives. It is null
// after any failure, which Create relies on.
DosStatus ArchiveDisk::LookUp(const DirectoryNames& directory, const FcbName& name, const CatalogEntry*& entry) const
{
    entry = nullptr;
    std::size_t reached = 0;
    if (const DosStatus status = Reach(directory, reached); status != DosOk) return status;
    entry = mounted_->catalog.Find(reached, name);
    return entry == nullptr ? DosErrorFileNotFound : DosOk;
}

DosStatus ArchiveDisk::Probe() { return mounted_ ? DosOk : DosErrorDriveNotReady; }

DosStatus ArchiveDisk::CheckDirectory(const DirectoryNames& directory)
{
    std::size_t reached = 0;
    return Reach(directory, reached);
}

DosStatus ArchiveDisk::Find(const DirectoryNames& directory, const FcbName& name, DiskEntry& entry)
{
    const CatalogEntry* found = nullptr;
    if (const DosStatus status = LookUp(directory, name, found); status != DosOk) return status;
    entry = DiskEntryOf(*found);
    return DosOk;
}

// With A.TXT, B.DAT and C.TXT as entries 0 to 2 and the pattern *.TXT, the first call returns
// entry 0 and stores position 0, the second starts at 1 and returns entry 2, and the third starts
// at 3 and finds nothing.
DosStatus ArchiveDisk::FindNext(const DirectoryNames& directory, const FcbName& pattern, SearchCursor& cursor,
                                DiskEntry& entry)
{
    std::size_t reached = 0;
    // The cursor holds no directory, so the path is walked again at each step.
    if (const DosStatus status = Reach(directory, reached); status != DosOk) return status;
    const std::vector<CatalogEntry>& entries = mounted_->catalog.directories[reached].entries;
    std::size_t next = 0;
    if (cursor.step == searchAfterEntry) {
        next = std::size_t{cursor.position} + 1;
    } else if (cursor.step != searchNotBegun) {
        // A step value this disk does not set ends the search.
        return DosErrorFileNotFound;
    }
    const FcbName compared = ComparedName(pattern);
    for (; next < entries.size(); ++next) {
        if (!MatchesPattern(compared, entries[next].name)) continue;
        cursor.step = searchAfterEntry;
        cursor.position = static_cast<std::uint16_t>(next);
        cursor.lastName = entries[next].name;
        entry = DiskEntryOf(entries[next]);
        return DosOk;
    }
    return DosErrorFileNotFound;
}

DosStatus ArchiveDisk::Open(const DirectoryNames& directory, const FcbName& name, FileAccess access,
                            std::unique_ptr<DiskFile>& file)
{
    const CatalogEntry* entry = nullptr;
    if (const DosStatus status = LookUp(directory, name, entry); status != DosOk) return status;
    if (entry->isDirectory) return DosErrorAccessDenied;
    // The disk refuses the open for writing itself, as a write-protected floppy did.
    if (access != FileAccess::Read) return DosErrorWriteProtected;
    // No member data is read yet. The identity is built as Identity builds it, so an open file and
    // its name compare equal.
    file = std::make_unique<ArchiveFile>(mounted_, *entry, DiskObjectId{mounted_.get(), fileKind, entry->member});
    return DosOk;
}

DosStatus ArchiveDisk::Create(const DirectoryNames& directory, const FcbName& name, std::unique_ptr<DiskFile>& file)
{
    static_cast<void>(file);
    const CatalogEntry* entry = nullptr;
    const DosStatus status = LookUp(directory, name, entry);
    // A name not found is no failure here: it is what creating a new file meets.
    if (status != DosOk && status != DosErrorFileNotFound) return status;
    // What the entry refuses is told before what the disk refuses, as on a FAT disk.
    if (entry != nullptr && entry->isDirectory) return DosErrorAccessDenied;
    return DosErrorWriteProtected;
}

DosStatus ArchiveDisk::Delete(const DirectoryNames& directory, const FcbName& name)
{
    const CatalogEntry* entry = nullptr;
    if (const DosStatus status = LookUp(directory, name, entry); status != DosOk) return status;
    if (entry->isDirectory) return DosErrorAccessDenied;
    return DosErrorWriteProtected;
}

std::optional<DiskObjectId> ArchiveDisk::Identity(const DirectoryNames& directory, const FcbName* name)
{
    if (name == nullptr) {
        std::size_t reached = 0;
        if (Reach(directory, reached) != DosOk) return std::nullopt;
        return DiskObjectId{mounted_.get(), directoryKind, reached};
    }
    const CatalogEntry* entry = nullptr;
    if (LookUp(directory, *name, entry) != DosOk) return std::nullopt;
    // The entry's own directory index is used, so SHOWS looked up in the root has the same
    // identity as the path \SHOWS given without a name.
    if (entry->isDirectory) return DiskObjectId{mounted_.get(), directoryKind, entry->directory};
    return DiskObjectId{mounted_.get(), fileKind, entry->member};
}

DosStatus ArchiveDisk::Flush() { return mounted_ ? DosOk : DosErrorDriveNotReady; }

}  // namespace reelpack::archive
