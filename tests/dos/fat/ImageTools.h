#pragma once

// Disk images made and judged by the field's own tools: mkfs.fat makes them, mcopy, mmd and mattrib
// fill them, mdir and mcopy read them back and fsck.fat -n checks them. Used by the FAT engine's
// tests and by the fuzz target's seed maker. A tool that fails throws, with its output, which a
// test reports as its failure.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fat/DirectoryEntries.h"
#include "support/TempTree.h"

namespace reelpack::testing::fatimages {

namespace fs = std::filesystem;

// The names of the tools this machine lacks, empty when all are there.
std::string MissingTools();

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};
ToolRun RunTool(const std::vector<std::string>& arguments);

enum class ImageKind : std::uint8_t {
    Floppy12,       // a 1.44 MB floppy, FAT12, 224 root entries
    Disk16,         // 32 MB, FAT16
    Disk32,         // FAT32 with 512-byte clusters, just large enough to be FAT32
    Partitioned16,  // a hard disk image: a Linux partition, then FAT16, then a FAT12 partition
};
std::string NameOf(ImageKind kind);
std::vector<ImageKind> AllImageKinds();

// An image file and where its volume lies in it (the offset that mtools is told).
struct TestImage {
    fs::path file;
    ImageKind kind = ImageKind::Floppy12;
    std::uint64_t volumeOffset = 0;
    std::uint64_t volumeSize = 0;

    std::string MtoolsImage() const;  // "file" or "file@@offset"
    // mcopy's copy of a host file onto the image, at a DOS path such as "SUB/NAME.TXT".
    void Put(const fs::path& hostFile, std::string_view dosPath) const;
    void Put(const TempTree& tree, std::string_view dosPath, const Bytes& bytes) const;
    void MakeDirectory(std::string_view dosPath) const;
    void SetAttributes(std::string_view dosPath, std::string_view flags) const;  // "+h", "+r", ...
    // mcopy's reading of a file off the image.
    Bytes Get(const TempTree& tree, std::string_view dosPath) const;
    bool Has(std::string_view dosPath) const;
    std::string Listing(std::string_view dosPath = "") const;  // mdir
    ToolRun Check(const TempTree& tree) const;                 // fsck.fat -n on the volume
};

// The lines of fsck.fat -n's output beyond what a run cut off at any moment may leave: its banner
// and summary, clusters allocated to no file, FAT copies that differ, a wrong free count and
// orphaned long-name entries, all of which it mends without loss.
std::vector<std::string> FindingsACutMayNotLeave(const std::string& fsckOutput);

// A fresh image of the kind in the tree (the partitioned one with its MBR written by our own code).
TestImage MakeImage(const TempTree& tree, ImageKind kind, std::string_view name = "disk.img");

// The partition table of a hard disk image: up to four primary entries.
struct PartitionEntry {
    std::uint8_t type = 0;
    std::uint32_t startSector = 0;
    std::uint32_t sectors = 0;
};
void WritePartitionTable(const fs::path& image, const std::vector<PartitionEntry>& entries);

// 8.3 names as a directory stores them: "NAME.TXT" becomes "NAME    TXT".
fat::EntryName StoredName(std::string_view name);
std::string ShownName(const fat::EntryName& name);  // "NAME.TXT"

// A file's bytes made from a seed, so that two files never agree by chance.
Bytes Pattern(std::size_t size, std::uint8_t seed);

}  // namespace reelpack::testing::fatimages
