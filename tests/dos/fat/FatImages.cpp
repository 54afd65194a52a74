/*
 * Drives a FAT volume through its public calls for tests: MountFile opens an image and mounts a
 * volume in it, a fresh listing turns a name into an entry, and the entry leads to the file's
 * bytes. The reading helpers record a failure without stopping the test. WriteFile instead returns
 * the first status that is not DosOk, because a refusal can be what a test expects.
 */
#include "dos/fat/FatImages.h"

#include "dos/fat/posix/ImageFile.h"

namespace reelpack::testing::fatimages {

fat::DirectoryEntry EntryNamed(fat::Volume& volume, fat::DirectoryRef directory, std::string_view name)
{
    std::vector<fat::DirectoryEntry> entries;
    EXPECT_EQ(volume.List(directory, entries), DosOk);
    for (const fat::DirectoryEntry& entry : entries)
        if (entry.name == StoredName(name)) return entry;
    // ADD_FAILURE does not end the test, so the caller still receives an entry, here a default
    // one.
    ADD_FAILURE() << name << " is not listed";
    return {};
}

bool Lists(fat::Volume& volume, fat::DirectoryRef directory, std::string_view name)
{
    std::vector<fat::DirectoryEntry> entries;
    EXPECT_EQ(volume.List(directory, entries), DosOk);
    for (const fat::DirectoryEntry& entry : entries)
        if (entry.name == StoredName(name)) return true;
    return false;
}

Bytes ReadWhole(fat::Volume& volume, const fat::DirectoryEntry& entry)
{
    fat::FileReader reader;
    EXPECT_EQ(volume.OpenForReading(entry, reader), DosOk);
    Bytes bytes(entry.size);
    std::size_t done = 0;
    EXPECT_EQ(reader.Read(0, bytes, done), DosOk);
    EXPECT_EQ(done, bytes.size());
    return bytes;
}

DosStatus WriteFile(fat::Volume& volume, fat::DirectoryRef directory, std::string_view name, const Bytes& bytes,
                    fat::DosTimestamp timestamp)
{
    fat::PendingFile file;
    if (const DosStatus status = volume.BeginFile(directory, StoredName(name), fat::StartFrom::Empty, file);
        status != DosOk)
        return status;
    // An empty file skips the loop and is still committed; 2500 bytes go out as 1024, 1024 and
    // 452.
    for (std::size_t at = 0; at < bytes.size(); at += 1024) {
        const std::size_t piece = std::min<std::size_t>(1024, bytes.size() - at);
        std::size_t done = 0;
        const DosStatus status = file.Write(static_cast<std::uint32_t>(at), std::span(bytes).subspan(at, piece), done);
        if (status != DosOk) return status;
    }
    return file.Commit(timestamp);
}

MountedImage MountFile(const fs::path& file, int partition)
{
    MountedImage mounted;
    EXPECT_EQ(fat::posix::OpenImageFile(file.string(), std::chrono::milliseconds(0), mounted.image), DosOk);
    if (mounted.image) {
        EXPECT_EQ(fat::Volume::Mount(*mounted.image, partition, mounted.volume), DosOk);
    }
    return mounted;
}

}  // namespace reelpack::testing::fatimages
