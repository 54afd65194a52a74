#pragma once

// A disk image that is a host file. The only part of the FAT engine that speaks POSIX.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    friend DosStatus OpenUnlockedImageFile(const std::string& path, DriveUse use, UnlockedImageFile& file);
    friend DosStatus LockImageFile(UnlockedImageFile&& file, std::chrono::milliseconds lockWait,
                                   std::unique_ptr<ImageAccess>& image);
    friend std::unique_ptr<ImageAccess> LookWithoutLock(UnlockedImageFile&& file);

    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    ImageWrites writes_ = ImageWrites::Refused;
    bool writable_ = false;       // opened for writing, though a run that only reads it refuses writes
    ImageFileIdentity identity_;  // the device and inode
};

// Opens the image file: for reading and writing when it can, else for reading only (a file with no
// write permission bit at all, also for root, or one on a read-only file system: the image is then
// a write-protected disk). A run that only reads it refuses writes to it all the same. A missing
// file, or one that is no regular file, is a drive that is not ready (21).
[[nodiscard]] DosStatus OpenUnlockedImageFile(const std::string& path, DriveUse use, UnlockedImageFile& file);

// Locks the whole file until the image is closed, shared where the image takes no writes and
// exclusive otherwise, so that a run that writes it waits for every other and runs that only read
// it go side by side; after `lockWait` it gives up with 21.
[[nodiscard]] DosStatus LockImageFile(UnlockedImageFile&& file, std::chrono::milliseconds lockWait,
                                      std::unique_ptr<ImageAccess>& image);

// An image locked shared that the run now writes too (another letter maps it for writing): its lock
// made exclusive, waiting up to `lockWait` for runs that read it, else 21. Nothing changes for an
// image whose file cannot be written, which stays a write-protected disk.
[[nodiscard]] DosStatus WidenToWrites(ImageAccess& image, std::chrono::milliseconds lockWait);

// The image as it stands, for a look at what it holds and nothing more: it takes no writes and
// no lock, so that looking never waits for a run that holds the image.
std::unique_ptr<ImageAccess> LookWithoutLock(UnlockedImageFile&& file);

// Both steps in one: the image opened and locked for the run, unless `alreadyOpen` says that the
// run holds the file already (then `image` stays empty). Once the lock is held, the path must still
// name the file locked: an image saved anew meanwhile (written to a new file and renamed over the
// old) is the new file, which is then opened and locked in its turn, within the same wait.
// `identity` is that of the file opened last, set whenever one could be opened at all.
[[nodiscard]] DosStatus OpenImageFile(const std::string& path, DriveUse use, std::chrono::milliseconds lockWait,
                                      const std::function<bool(const ImageFileIdentity&)>& alreadyOpen,
                                      std::optional<ImageFileIdentity>& identity, std::unique_ptr<ImageAccess>& image);
// The same for an image that the run reads and writes and holds nowhere else.
[[nodiscard]] DosStatus OpenImageFile(const std::string& path, std::chrono::milliseconds lockWait,
                                      std::unique_ptr<ImageAccess>& image);

}  // namespace reelpack::fat::posix
