#include "dos/fat/FatDisk.h"

#include <algorithm>
#include <utility>

#include "dos/fat/FatFile.h"

namespace reelpack::fat {

namespace {

// The steps of a search: not begun, or going on after the slot of its last match. Slots are
// counted from the directory's start; a directory holds at most 65,536 of them, so one fits the
// cursor's 16 bits. Going on after a slot, as DOS does, means that entries the program creates
// or deletes meanwhile shift no other match.
constexpr std::uint8_t searchNotBegun = 0;
constexpr std::uint8_t searchAfterSlot = 1;

EntryName EntryNameOf(const FcbName& name)
{
    EntryName stored{};
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(name[i]);
    return stored;
}

FcbName FcbNameOf(const EntryName& stored)
{
    FcbName name{};
    for (std::size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>(stored[i]);
    return name;
}

// A name as DOS compares it: one that another system stored in lower case is the same name.
FcbName ComparedName(const FcbName& name)
{
    FcbName upper = name;
    for (char& c : upper) c = UpperCaseAscii(c);
    return upper;
}

DiskEntry DiskEntryOf(const DirectoryEntry& entry)
{
    DiskEntry found;
    found.name = FcbNameOf(entry.name);
    found.attributes = entry.attributes;
    found.time = entry.time;
    found.date = entry.date;
    found.size = entry.IsDirectory() ? 0 : entry.size;
    return found;
}

// Identities: a directory by its first cluster, a file by its directory and slot, in the space of
// its volume, so that two letters on one volume name one object and no two volumes ever do.
constexpr std::uint64_t directoryKind = 0;
constexpr std::uint64_t fileKindBase = 1;

}  // namespace

const DirectoryEntry* SharedVolume::Listing::Find(const FcbName& name) const
{
    const auto found = byName.find(ComparedName(name));
    return found == byName.end() ? nullptr : &bySlot.at(found->second);
}

const SharedVolume::Listing& SharedVolume::ListingOf(DirectoryRef directory)
{
    const auto known = listings_.find(directory.cluster);
    if (known != listings_.end()) return known->second;
    Listing listing;
    std::vector<DirectoryEntry> entries;
    listing.status = volume->List(directory, entries);
    for (const DirectoryEntry& entry : entries) {
        listing.bySlot.emplace_hint(listing.bySlot.end(), entry.location.slot, entry);
        listing.byName.emplace(ComparedName(FcbNameOf(entry.name)), entry.location.slot);
    }
    return listings_.emplace(directory.cluster, std::move(listing)).first->second;
}

void SharedVolume::Committed(const DirectoryEntry& entry)
{
    const auto known = listings_.find(entry.location.directory.cluster);
    if (known == listings_.end()) return;
    known->second.bySlot[entry.location.slot] = entry;
    known->second.byName.emplace(ComparedName(FcbNameOf(entry.name)), entry.location.slot);
}

FatDisk::FatDisk(std::shared_ptr<SharedVolume> volume) : shared_(std::move(volume)), volume_(*shared_->volume) {}

DosStatus FatDisk::Reach(const DirectoryNames& directory, DirectoryRef& reached)
{
    if (directory.empty()) {
        reached = volume_.Root();
        return DosOk;
    }
    if (const auto known = reached_.find(directory); known != reached_.end()) {
        reached = known->second;
        return DosOk;
    }
    const DirectoryNames parentNames(directory.begin(), directory.end() - 1);
    DirectoryRef parent;
    if (const DosStatus status = Reach(parentNames, parent); status != DosOk) return status;
    const SharedVolume::Listing& listing = shared_->ListingOf(parent);
    const DirectoryEntry* entry = listing.Find(FcbOf(directory.back()));
    if (entry == nullptr) return listing.status != DosOk ? listing.status : DosErrorPathNotFound;
    if (!entry->IsDirectory()) return DosErrorPathNotFound;
    if (const DosStatus status = volume_.Enter(*entry, reached); status != DosOk) return status;
    reached_.emplace(directory, reached);
    return DosOk;
}

DosStatus FatDisk::LookUp(const DirectoryNames& directory, const FcbName& name, DirectoryRef& reached,
                          std::optional<DirectoryEntry>& entry)
{
    entry.reset();
    if (const DosStatus status = Reach(directory, reached); status != DosOk) return status;
    const SharedVolume::Listing& listing = shared_->ListingOf(reached);
    if (const DirectoryEntry* found = listing.Find(name)) {
        entry = *found;
        return DosOk;
    }
    // A name that is not among the entries read before a fault may stand beyond it.
    return listing.status;
}

DosStatus FatDisk::Probe() { return DosOk; }

DosStatus FatDisk::CheckDirectory(const DirectoryNames& directory)
{
    DirectoryRef reached;
    return Reach(directory, reached);
}

DosStatus FatDisk::Find(const DirectoryNames& directory, const FcbName& name, DiskEntry& entry)
{
    DirectoryRef reached;
    std::optional<DirectoryEntry> found;
    if (const DosStatus status = LookUp(directory, name, reached, found); status != DosOk) return status;
    if (!found) return DosErrorFileNotFound;
    entry = DiskEntryOf(*found);
    return DosOk;
}

DosStatus FatDisk::FindNext(const DirectoryNames& directory, const FcbName& pattern, SearchCursor& cursor,
                            DiskEntry& entry)
{
    DirectoryRef reached;
    if (const DosStatus status = Reach(directory, reached); status != DosOk) return status;
    const SharedVolume::Listing& listing = shared_->ListingOf(reached);
    auto next = listing.bySlot.begin();
    if (cursor.step == searchAfterSlot) {
        next = listing.bySlot.upper_bound(cursor.position);
    } else if (cursor.step != searchNotBegun) {
        return DosErrorFileNotFound;
    }
    for (; next != listing.bySlot.end(); ++next) {
        const DirectoryEntry& listed = next->second;
        if (!MatchesPattern(pattern, ComparedName(FcbNameOf(listed.name)))) continue;
        cursor.step = searchAfterSlot;
        cursor.position = static_cast<std::uint16_t>(listed.location.slot);
        cursor.lastName = FcbNameOf(listed.name);
        entry = DiskEntryOf(listed);
        return DosOk;
    }
    // A search that runs into damage ends with the fault where it is met.
    return listing.status != DosOk ? listing.status : DosErrorFileNotFound;
}

DosStatus FatDisk::Open(const DirectoryNames& directory, const FcbName& name, FileAccess access,
                        std::unique_ptr<DiskFile>& file)
{
    DirectoryRef reached;
    std::optional<DirectoryEntry> entry;
    if (const DosStatus status = LookUp(directory, name, reached, entry); status != DosOk) return status;
    if (!entry) return DosErrorFileNotFound;
    if (entry->IsDirectory() || (entry->IsReadOnly() && access != FileAccess::Read)) return DosErrorAccessDenied;
    // A write-protected disk refuses the open for writing itself, as a read-only host file system does.
    if (access != FileAccess::Read && shared_->image->Writes() == ImageWrites::Refused) return DosErrorWriteProtected;
    FileReader reader;
    if (const DosStatus status = volume_.OpenForReading(*entry, reader); status != DosOk) return status;
    const FileWrites writes = access == FileAccess::Read ? FileWrites::Refused : FileWrites::ReplaceOnFirstWrite;
    file = std::make_unique<FatFile>(shared_, *entry, std::move(reader), writes);
    return DosOk;
}

DosStatus FatDisk::Create(const DirectoryNames& directory, const FcbName& name, std::unique_ptr<DiskFile>& file)
{
    DirectoryRef reached;
    std::optional<DirectoryEntry> entry;
    if (const DosStatus status = LookUp(directory, name, reached, entry); status != DosOk) return status;
    // What the entry refuses is told before what the disk refuses, as for an open.
    if (entry && (entry->IsDirectory() || entry->IsReadOnly())) return DosErrorAccessDenied;
    PendingFile pending;
    const EntryName stored = entry ? entry->name : EntryNameOf(name);
    if (const DosStatus status = volume_.BeginFile(reached, stored, StartFrom::Empty, pending); status != DosOk)
        return status;
    file = std::make_unique<FatFile>(shared_, reached, std::move(pending));
    return DosOk;
}

DosStatus FatDisk::Delete(const DirectoryNames& directory, const FcbName& name)
{
    DirectoryRef reached;
    std::optional<DirectoryEntry> entry;
    if (const DosStatus status = LookUp(directory, name, reached, entry); status != DosOk) return status;
    if (!entry) return DosErrorFileNotFound;
    if (entry->IsDirectory() || entry->IsReadOnly()) return DosErrorAccessDenied;
    const DosStatus status = volume_.Delete(*entry);
    shared_->Changed(reached);
    return status;
}

std::optional<DiskObjectId> FatDisk::Identity(const DirectoryNames& directory, const FcbName* name)
{
    DirectoryRef reached;
    if (name == nullptr) {
        if (Reach(directory, reached) != DosOk) return std::nullopt;
        return DiskObjectId{&volume_, directoryKind, reached.cluster};
    }
    std::optional<DirectoryEntry> entry;
    if (LookUp(directory, *name, reached, entry) != DosOk || !entry) return std::nullopt;
    if (entry->IsDirectory()) {
        DirectoryRef inner;
        if (volume_.Enter(*entry, inner) != DosOk) return std::nullopt;
        return DiskObjectId{&volume_, directoryKind, inner.cluster};
    }
    return DiskObjectId{&volume_, fileKindBase + entry->location.directory.cluster, entry->location.slot};
}

DosStatus FatDisk::Flush() { return volume_.Flush(); }

}  // namespace reelpack::fat
