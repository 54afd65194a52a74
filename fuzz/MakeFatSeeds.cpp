// Writes the seed corpus of the FAT image target: images made by mkfs.fat and filled by mtools, as
// the FAT engine's tests make them, each written sparsely (FatImageInput.h).
//
// Usage: reelpack_fat_seeds OUTPUT-DIRECTORY
// Writes OUTPUT-DIRECTORY/fat_image, one file per seed.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "FatImageInput.h"
#include "dos/fat/ImageTools.h"

namespace {

namespace fs = std::filesystem;
using namespace reelpack::testing;
using namespace reelpack::testing::fatimages;

// A small tree with everything a directory can hold: a label, long names, a deleted entry, hidden
// and read-only files, nested subdirectories, a file of many clusters.
void FillTree(const TempTree& tree, const TestImage& image, std::size_t rootFiles)
{
    RunTool({"mlabel", "-i", image.MtoolsImage(), "::SEEDS"});
    image.Put(tree, "SHOW.SHW", Pattern(1200, 1));
    image.Put(tree, "A Long Chart Name.cht", Pattern(700, 2));
    image.Put(tree, "GONE.TXT", Pattern(10, 3));
    RunTool({"mdel", "-i", image.MtoolsImage(), "::GONE.TXT"});
    image.MakeDirectory("SUB");
    image.MakeDirectory("SUB/DEEP");
    image.Put(tree, "SUB/DEEP/INNER.SYM", Pattern(3000, 4));
    image.Put(tree, "SUB/BIG.PIC", Pattern(5000, 5));
    image.Put(tree, "HIDDEN.SYS", Pattern(30, 6));
    image.SetAttributes("HIDDEN.SYS", "+h");
    image.SetAttributes("SHOW.SHW", "+r");
    for (std::size_t index = 0; index < rootFiles; ++index)
        image.Put(tree, "R" + std::to_string(index) + ".CHT", Pattern(40, 7));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: reelpack_fat_seeds OUTPUT-DIRECTORY\n");
        return 2;
    }
    const std::string missing = MissingTools();
    if (!missing.empty()) {
        std::fprintf(stderr, "reelpack_fat_seeds: needs dosfstools and mtools, missing: %s\n", missing.c_str());
        return 1;
    }
    // The image tools report a tool that fails by throwing; this program only needs the message.
    try {
        const fs::path output = fs::path(argv[1]) / "fat_image";
        fs::create_directories(output);
        TempTree tree;
        struct Seed {
            ImageKind kind;
            std::size_t rootFiles;
            int partition;
        };
        // FAT32's root has 16 slots to a cluster here: twenty more files make it a chain.
        const Seed seeds[] = {{ImageKind::Floppy12, 3, 0},
                              {ImageKind::Disk16, 0, 0},
                              {ImageKind::Disk32, 20, 0},
                              {ImageKind::Partitioned16, 1, 0},
                              {ImageKind::Partitioned16, 0, 3}};
        int number = 0;
        for (const Seed& seed : seeds) {
            const TestImage image = MakeImage(tree, seed.kind, "seed.img");
            FillTree(tree, image, seed.rootFiles);
            const Bytes bytes = ReadFileBytes(image.file);
            WriteFileBytes(output / ("seed-" + std::to_string(number++)),
                           reelpack::fuzz::EncodeFatInput(bytes, seed.partition));
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "reelpack_fat_seeds: %s\n", failure.what());
        return 1;
    }
}
