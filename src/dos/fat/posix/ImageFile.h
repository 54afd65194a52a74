#pragma once

// A disk image that is a host file. The only part of the FAT engine that speaks POSIX.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/fat/ImageAccess.h"

namespace reelpack::fat::posix {

// How long a run waits for another that holds the image.
inline constexpr std::chrono::milliseconds defaultLockWait{30'000};

// An image file opened but not yet locked, so that a run can tell whether it holds the file
// already before it waits for a lock: its own lock would otherwise keep it waiting for itself.
class UnlockedImageFile {
public:
    UnlockedImageFile() = default;
    ~UnlockedImageFile();
    UnlockedImageFile(UnlockedImageFile&& other) noexcept;
    UnlockedImageFile& operator=(UnlockedImageFile&& other) noexcept;
    UnlockedImageFile(const UnlockedImageFile&) = delete;
    UnlockedImageFile& operator=(const UnlockedImageFile&) = delete;

    ImageFileIdentity Identity() const { return identity_; }

private:
    friend DosStatus OpenUnlockedImageFile(const std::string& path, UnlockedImageFile& file);
    friend DosStatus LockImageFile(UnlockedImageFile&& file, std::chrono::milliseconds lockWait,
                                   std::unique_ptr<ImageAccess>& image);
    friend std::unique_ptr<ImageAccess> LookWithoutLock(UnlockedImageFile&& file);

    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    ImageWrites writes_ = ImageWrites::Refused;
    ImageFileIdentity identity_;  // the device and inode
};

// Opens the image file: for reading and writing when it can, else for reading only (a file with no
// write permission bit at all, also for root, or one on a read-only file system: the image is then
// a write-protected disk). A missing file, or one that is no regular file, is a drive that is not
// ready (21).
[[nodiscard]] DosStatus OpenUnlockedImageFile(const std::string& path, UnlockedImageFile& file);

// Locks the whole file until the image is closed, so that a second run on it waits; after
// `lockWait` it gives up with 21.
[[nodiscard]] DosStatus LockImageFile(UnlockedImageFile&& file, std::chrono::milliseconds lockWait,
                                      std::unique_ptr<ImageAccess>& image);

// The image as it stands, for a look at what it holds and nothing more: it takes no writes and
// no lock, so that looking never waits for a run that holds the image.
std::unique_ptr<ImageAccess> LookWithoutLock(UnlockedImageFile&& file);

// Both steps in one: the image opened and locked for the run.
[[nodiscard]] DosStatus OpenImageFile(const std::string& path, std::chrono::milliseconds lockWait,
                                      std::unique_ptr<ImageAccess>& image);

}  // namespace reelpack::fat::posix
