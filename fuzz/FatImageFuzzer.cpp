// The FAT engine on any disk image: mount, a walk over every directory, a read of every file, and
// one small file written, flushed and read back after mounting the image again. Mounting and
// reading never write; a volume whose write is refused as damaged is not written at all; and a FAT
// sector whose copies differ is never written, whatever else is.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "FatImageInput.h"
#include "FuzzSupport.h"
#include "dos/fat/Partitions.h"
#include "dos/fat/Volume.h"

using namespace reelpack;

namespace {

// Bounds of one input's work, so that a huge claimed tree stays quick to fuzz.
constexpr std::size_t mostDirectories = 256;
constexpr std::uint64_t mostBytesRead = 4 * 1024 * 1024;

const fat::EntryName checkName = {'F', 'U', 'Z', 'Z', ' ', ' ', ' ', ' ', 'T', 'X', 'T'};

// Matches the first byte alone, so `.` and `..` both count, and the walk does not follow them back
// up the tree.
bool IsDot(const fat::DirectoryEntry& entry) { return entry.name[0] == '.'; }

// Folds only ASCII `a` to `z` by taking 32 off, so `z` (122) becomes `Z` (90); bytes from 128 up
// must match exactly.
bool SameNameIgnoringCase(const fat::EntryName& a, const fat::EntryName& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), [](std::uint8_t x, std::uint8_t y) {
        const auto upper = [](std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; };
        return upper(x) == upper(y);
    });
}

// Reads in pieces of up to 4096 bytes until the entry's size or the budget is reached. The budget
// is the caller's and is shared by all files of one walk; once it is 0, later files are still
// opened but not read.
void ReadFile(fat::Volume& volume, const fat::DirectoryEntry& entry, std::uint64_t& budget)
{
    fat::FileReader reader;
    if (volume.OpenForReading(entry, reader) != DosOk) fuzz::Violation("a file entry could not be opened");
    std::array<std::uint8_t, 4096> buffer{};
    std::uint64_t at = 0;
    while (at < entry.size && budget > 0) {
        std::size_t done = 0;
        const DosStatus status = reader.Read(static_cast<std::uint32_t>(at), buffer, done);
        if (done > buffer.size() || at + done > entry.size)
            fuzz::Violation("a read gave more than was asked or the file holds");
        // A read fault is an accepted answer on a damaged image and ends this file only. Another
        // error status is a violation.
        if (status != DosOk) {
            if (status != DosErrorReadFault) fuzz::Violation("a damaged chain gave no read fault");
            return;
        }
        // Without progress `at` would stay where it is and the loop would not end.
        if (done == 0) fuzz::Violation("a read inside the file gave nothing");
        at += done;
        // The last read may be larger than what is left: with 1000 left and 4096 read, the budget
        // goes to 0 instead of wrapping round to a huge unsigned number.
        budget -= std::min<std::uint64_t>(budget, done);
    }
}

void WalkEverything(fat::Volume& volume)
{
    std::vector<fat::DirectoryRef> waiting{volume.Root()};
    // Directories are known by their first cluster. The root is in the set from the start, so an
    // entry that points back to it is not walked again.
    std::set<std::uint32_t> seen{volume.Root().cluster};
    std::uint64_t budget = mostBytesRead;
    std::vector<fat::DirectoryEntry> entries;
    while (!waiting.empty()) {
        // A copy, since `pop_back` destroys the element that `back` refers to.
        const fat::DirectoryRef directory = waiting.back();
        waiting.pop_back();
        static_cast<void>(volume.List(directory, entries));  // a fault keeps the entries before it
        if (entries.size() > fat::maxDirectorySlots) fuzz::Violation("a directory listed more than 65,536 entries");
        for (const fat::DirectoryEntry& entry : entries) {
            if (!entry.IsDirectory()) {
                ReadFile(volume, entry, budget);
                continue;
            }
            fat::DirectoryRef inner;
            if (IsDot(entry) || volume.Enter(entry, inner) != DosOk) continue;
            // The size test comes first, so a full set takes no more. With the root counted, at
            // most 256 directories are listed, and a cluster met before is not queued again, which
            // ends loops in a damaged tree.
            if (seen.size() < mostDirectories && seen.insert(inner.cluster).second) waiting.push_back(inner);
        }
    }
}

// The sectors of every FAT copy at the places where the copies differ, as the input gave them.
struct SectorBytes {
    std::uint64_t offset = 0;
    fuzz::Bytes bytes;
};
std::vector<SectorBytes> DifferingFatSectors(fuzz::SparseImage& image, int partition,
                                             const fat::VolumeGeometry& geometry)
{
    std::vector<SectorBytes> differing;
    fat::VolumePlace place;
    if (fat::LocateVolume(image, partition, place) != DosOk) return differing;
    const std::uint64_t sectorBytes = geometry.bytesPerSector;
    const auto read = [&](std::uint32_t copy, std::uint64_t sector) {
        SectorBytes found{place.offset + geometry.fatOffset + copy * geometry.fatBytes + sector * sectorBytes,
                          fuzz::Bytes(static_cast<std::size_t>(sectorBytes))};
        static_cast<void>(image.ReadAt(found.offset, found.bytes));
        return found;
    };
    for (std::uint64_t sector = 0; sector < geometry.fatBytes / sectorBytes; ++sector) {
        std::vector<SectorBytes> copies{read(0, sector)};
        bool differ = false;
        for (std::uint32_t copy = 1; copy < geometry.fatCount; ++copy) {
            copies.push_back(read(copy, sector));
            differ = differ || copies.back().bytes != copies.front().bytes;
        }
        if (differ) differing.insert(differing.end(), copies.begin(), copies.end());
    }
    return differing;
}

void WriteAndReadBack(fuzz::SparseImage& image, int partition, fat::Volume& volume)
{
    const fuzz::Bytes content = [] {
        fuzz::Bytes bytes(3000);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
        return bytes;
    }();
    // A begin refused as damaged before anything was written: nothing at all may reach the image,
    // a flush included.
    const auto refusedAsDamaged = [&](DosStatus begun) {
        if (begun == DosErrorReadFault && image.WritesTaken() == 0 &&
            (volume.Flush() != DosOk || image.WritesTaken() != 0))
            fuzz::Violation("a volume found damaged was written");
    };
    // The root's first file replaced: freeing a chain that another entry shares would damage it.
    std::vector<fat::DirectoryEntry> listed;
    static_cast<void>(volume.List(volume.Root(), listed));
    const auto first = std::find_if(listed.begin(), listed.end(), [](const fat::DirectoryEntry& entry) {
        return !entry.IsDirectory() && !entry.IsReadOnly() && !IsDot(entry);
    });
    if (first != listed.end()) {
        fat::PendingFile file;
        const DosStatus begun = volume.BeginFile(volume.Root(), first->name, fat::StartFrom::Empty, file);
        refusedAsDamaged(begun);
        std::size_t done = 0;
        if (begun == DosOk && file.Write(0, std::span(content).first(1000), done) == DosOk)
            static_cast<void>(file.Commit({0x6000, 0x2A21}));
    }
    {
        fat::PendingFile file;
        if (const DosStatus begun = volume.BeginFile(volume.Root(), checkName, fat::StartFrom::Empty, file);
            begun != DosOk) {
            refusedAsDamaged(begun);
            return;
        }
        std::size_t done = 0;
        if (file.Write(0, content, done) != DosOk) return;
        if (file.Commit({0x6000, 0x2A21}) != DosOk) return;
    }
    // The volume gathers its writes; a second mount reads the image itself.
    if (volume.Flush() != DosOk) fuzz::Violation("a committed file could not be put on the image");
    std::unique_ptr<fat::Volume> again;
    if (fat::Volume::Mount(image, partition, again) != DosOk) fuzz::Violation("a written volume no longer mounts");
    std::vector<fat::DirectoryEntry> entries;
    static_cast<void>(again->List(again->Root(), entries));
    for (const fat::DirectoryEntry& entry : entries) {
        if (entry.IsDirectory() || !SameNameIgnoringCase(entry.name, checkName)) continue;
        if (entry.size != content.size()) fuzz::Violation("the written file has another size");
        fat::FileReader reader;
        fuzz::Bytes back(content.size());
        std::size_t done = 0;
        if (again->OpenForReading(entry, reader) != DosOk || reader.Read(0, back, done) != DosOk || back != content)
            fuzz::Violation("the written file reads back otherwise");
        return;
    }
    fuzz::Violation("the written file is not listed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A buffer of exactly the input's size, so that any read past its end is caught.
    const fuzz::Bytes input(data, data + size);
    fuzz::FatInput header;
    if (!fuzz::ReadFatInputHeader(input, header)) return 0;
    fuzz::SparseImage image(header.imageSize);
    fuzz::LoadFatInputSectors(input, image);

    std::unique_ptr<fat::Volume> volume;
    const DosStatus mounted = fat::Volume::Mount(image, header.partition, volume);
    if (mounted != DosOk) {
        if (mounted != DosErrorDriveNotReady) fuzz::Violation("a volume that does not mount gave no 21");
        return 0;
    }
    const std::vector<SectorBytes> differing = DifferingFatSectors(image, header.partition, volume->Geometry());
    WalkEverything(*volume);
    if (image.WritesTaken() != 0) fuzz::Violation("reading a volume wrote to its image");
    WriteAndReadBack(image, header.partition, *volume);
    volume.reset();
    for (const SectorBytes& sector : differing) {
        fuzz::Bytes now(sector.bytes.size());
        static_cast<void>(image.ReadAt(sector.offset, now));
        if (now != sector.bytes) fuzz::Violation("a FAT sector whose copies differed was written");
    }
    return 0;
}
