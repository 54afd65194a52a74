#pragma once

// The FAT engine's tests' helpers over images made by the field's tools (ImageTools.h). A test that
// needs the tools skips itself where they are missing.

#include <gtest/gtest.h>

#include <memory>

#include "dos/fat/ImageTools.h"
#include "dos/fat/MemoryImage.h"
#include "dos/fat/Volume.h"

namespace reelpack::testing::fatimages {

#define REELPACK_NEED_FAT_TOOLS()                                                                                      \
    if (const std::string missingFatTools = ::reelpack::testing::fatimages::MissingTools(); !missingFatTools.empty())  \
    GTEST_SKIP() << "needs dosfstools and mtools, missing: " << missingFatTools

inline std::string KindName(const ::testing::TestParamInfo<ImageKind>& kind) { return NameOf(kind.param); }

// Finds the entry of a name in a directory's listing; fails the test when it is not there.
fat::DirectoryEntry EntryNamed(fat::Volume& volume, fat::DirectoryRef directory, std::string_view name);
bool Lists(fat::Volume& volume, fat::DirectoryRef directory, std::string_view name);
Bytes ReadWhole(fat::Volume& volume, const fat::DirectoryEntry& entry);

// Writes a file through the engine: begins, writes in 1024-byte pieces as a copy does, commits.
DosStatus WriteFile(fat::Volume& volume, fat::DirectoryRef directory, std::string_view name, const Bytes& bytes,
                    fat::DosTimestamp timestamp = {0x6000, 0x2A21});

// A mounted image file, for tests that do not need the in-memory image.
struct MountedImage {
    std::unique_ptr<fat::ImageAccess> image;
    std::unique_ptr<fat::Volume> volume;

    MountedImage() = default;
    MountedImage(MountedImage&&) = default;
    // The volume goes before the image it lies in: letting it go writes the rest of its FAT copies.
    MountedImage& operator=(MountedImage&& other) noexcept
    {
        volume = std::move(other.volume);
        image = std::move(other.image);
        return *this;
    }
};
MountedImage MountFile(const fs::path& file, int partition = fat::firstFatPartition);

}  // namespace reelpack::testing::fatimages
