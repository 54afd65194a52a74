#include "dos/fat/posix/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

namespace reelpack::fat::posix {

namespace {

// Retries a host call that a signal interrupted; everything else it answers is the caller's.
template <typename Call>
auto RetryAfterSignal(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// An open descriptor that closes itself.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        // A failed close of a descriptor that only read, or whose writes were flushed, loses nothing.
        if (descriptor_ >= 0) static_cast<void>(::close(descriptor_));
    }
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return descriptor_; }
    bool IsOpen() const { return descriptor_ >= 0; }
    int Release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_ = -1;
};

enum class HostActivity : std::uint8_t { Reading, Writing, Other };

// The one table from host errors to DOS statuses for an image: a write-protected disk for a
// read-only file system, and otherwise the critical error of what was being done.
DosStatus StatusForHostError(int hostError, HostActivity activity)
{
    if (hostError == EROFS) return DosErrorWriteProtected;
    switch (activity) {
    case HostActivity::Reading: return DosErrorReadFault;
    case HostActivity::Writing: return DosErrorWriteFault;
    case HostActivity::Other: break;
    }
    return DosErrorGeneralFailure;
}

// Moves `length` bytes with a host call that may move fewer at a time; a call that moves nothing
// is the fault of the activity.
template <typename Call>
DosStatus MoveAll(std::size_t length, HostActivity activity, Call call)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t moved = RetryAfterSignal([&] { return call(done); });
        if (moved < 0) return StatusForHostError(errno, activity);
        if (moved == 0) return activity == HostActivity::Reading ? DosErrorReadFault : DosErrorWriteFault;
        done += static_cast<std::size_t>(moved);
    }
    return DosOk;
}

// What the descriptor was opened for, whatever the run lets through it.
enum class OpenedFor : std::uint8_t { Reading, ReadingAndWriting };

class ImageFile final : public ImageAccess {
public:
    ImageFile(Descriptor descriptor, std::uint64_t size, ImageWrites writes, OpenedFor openedFor)
        : descriptor_(std::move(descriptor)), size_(size), writes_(writes), openedFor_(openedFor)
    {}

    DosStatus WidenToWrites(std::chrono::milliseconds wait);

    DosStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override
    {
        if (offset > size_ || buffer.size() > size_ - offset) return DosErrorReadFault;
        // A read of nothing means the file ended sooner than when it was opened: another program
        // cut it short.
        return MoveAll(buffer.size(), HostActivity::Reading, [&](std::size_t done) {
            return ::pread(descriptor_.Get(), buffer.data() + done, buffer.size() - done,
                           static_cast<off_t>(offset + done));
        });
    }

    DosStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override
    {
        if (writes_ == ImageWrites::Refused) return DosErrorWriteProtected;
        if (offset > size_ || bytes.size() > size_ - offset) return DosErrorWriteFault;
        unflushed_ = true;
        return MoveAll(bytes.size(), HostActivity::Writing, [&](std::size_t done) {
            return ::pwrite(descriptor_.Get(), bytes.data() + done, bytes.size() - done,
                            static_cast<off_t>(offset + done));
        });
    }

    // An image the run only read, or wrote nothing to since, has nothing to put on the disk: a
    // flush of it would still make the host wait for the disk.
    DosStatus Flush() override
    {
        if (writes_ == ImageWrites::Refused || !unflushed_) return DosOk;
        if (RetryAfterSignal([&] { return ::fsync(descriptor_.Get()); }) != 0)
            return errno == EIO ? DosErrorWriteFault : StatusForHostError(errno, HostActivity::Other);
        unflushed_ = false;
        return DosOk;
    }

    std::uint64_t Size() const override { return size_; }
    ImageWrites Writes() const override { return writes_; }

private:
    Descriptor descriptor_;
    std::uint64_t size_;
    ImageWrites writes_;
    OpenedFor openedFor_;
    bool unflushed_ = false;  // a write was made (or tried) since the last flush
};

// Locks the whole file, shared for reading, exclusive for writing. Open-file-description locks
// belong to this descriptor alone (not to the process), so nothing else the program opens or
// closes can drop them.
bool LockWholeFile(int descriptor, ImageWrites writes, std::chrono::milliseconds wait)
{
    struct flock lock {};
    lock.l_type = writes == ImageWrites::Allowed ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
#ifdef F_OFD_SETLK
    constexpr int setLock = F_OFD_SETLK;
#else
    constexpr int setLock = F_SETLK;
#endif
    // Polled rather than waited for with F_SETLKW: a wait with a limit would need a timer signal,
    // which is process-wide state.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (RetryAfterSignal([&] { return ::fcntl(descriptor, setLock, &lock); }) == 0) return true;
        if (errno != EAGAIN && errno != EACCES) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

DosStatus ImageFile::WidenToWrites(std::chrono::milliseconds wait)
{
    if (writes_ == ImageWrites::Allowed || openedFor_ == OpenedFor::Reading) return DosOk;
    // Another run that reads the image shares its lock: the wait is for it to let go.
    if (!LockWholeFile(descriptor_.Get(), ImageWrites::Allowed, wait)) return DosErrorDriveNotReady;
    writes_ = ImageWrites::Allowed;
    return DosOk;
}

// Whether `path` names the file of `identity` now.
bool PathNames(const std::string& path, const ImageFileIdentity& identity)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 &&
           ImageFileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)} ==
               identity;
}

// The non-blocking flag guards the open itself against a file swapped for a FIFO or a device after
// it was looked at: such an open could block or act; the check after it refuses anything but a
// regular file, on which the flag changes nothing.
Descriptor OpenDescriptor(const std::string& path, int flags)
{
    return Descriptor(
        RetryAfterSignal([&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }));
}

}  // namespace

UnlockedImageFile::~UnlockedImageFile()
{
    // Nothing was written through a file that was never locked.
    const Descriptor closing(descriptor_);
}

UnlockedImageFile::UnlockedImageFile(UnlockedImageFile&& other) noexcept { *this = std::move(other); }

UnlockedImageFile& UnlockedImageFile::operator=(UnlockedImageFile&& other) noexcept
{
    std::swap(descriptor_, other.descriptor_);
    std::swap(size_, other.size_);
    std::swap(writes_, other.writes_);
    std::swap(writable_, other.writable_);
    std::swap(identity_, other.identity_);
    return *this;
}

DosStatus OpenUnlockedImageFile(const std::string& path, DriveUse use, UnlockedImageFile& file)
{
    Descriptor descriptor = OpenDescriptor(path, O_RDONLY);
    if (!descriptor.IsOpen()) return DosErrorDriveNotReady;
    struct stat status {};
    if (::fstat(descriptor.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return DosErrorDriveNotReady;

    bool writable = false;
    // A file with no write permission bit at all is write-protected for everyone, root included,
    // as a read-only file is on the other drives.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0) {
        Descriptor writableDescriptor = OpenDescriptor(path, O_RDWR);
        if (writableDescriptor.IsOpen()) {
            struct stat again {};
            // The same file as the one looked at, not one put in its place meanwhile.
            if (::fstat(writableDescriptor.Get(), &again) == 0 && again.st_dev == status.st_dev &&
                again.st_ino == status.st_ino) {
                descriptor = std::move(writableDescriptor);
                writable = true;
            }
        } else if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY) {
            return DosErrorDriveNotReady;
        }
    }
    UnlockedImageFile opened;
    opened.descriptor_ = descriptor.Release();
    opened.size_ = static_cast<std::uint64_t>(status.st_size);
    opened.writes_ = writable && use == DriveUse::ReadAndWrite ? ImageWrites::Allowed : ImageWrites::Refused;
    opened.writable_ = writable;
    opened.identity_ = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    file = std::move(opened);
    return DosOk;
}

DosStatus LockImageFile(UnlockedImageFile&& file, std::chrono::milliseconds lockWait,
                        std::unique_ptr<ImageAccess>& image)
{
    Descriptor descriptor(std::exchange(file.descriptor_, -1));
    if (!descriptor.IsOpen() || !LockWholeFile(descriptor.Get(), file.writes_, lockWait)) return DosErrorDriveNotReady;
    image = std::make_unique<ImageFile>(std::move(descriptor), file.size_, file.writes_,
                                        file.writable_ ? OpenedFor::ReadingAndWriting : OpenedFor::Reading);
    return DosOk;
}

DosStatus WidenToWrites(ImageAccess& image, std::chrono::milliseconds lockWait)
{
    auto* const file = dynamic_cast<ImageFile*>(&image);
    return file == nullptr ? DosOk : file->WidenToWrites(lockWait);
}

std::unique_ptr<ImageAccess> LookWithoutLock(UnlockedImageFile&& file)
{
    return std::make_unique<ImageFile>(Descriptor(std::exchange(file.descriptor_, -1)), file.size_,
                                       ImageWrites::Refused, OpenedFor::Reading);
}

DosStatus OpenImageFile(const std::string& path, DriveUse use, std::chrono::milliseconds lockWait,
                        const std::function<bool(const ImageFileIdentity&)>& alreadyOpen,
                        std::optional<ImageFileIdentity>& identity, std::unique_ptr<ImageAccess>& image)
{
    identity.reset();
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    for (;;) {
        UnlockedImageFile file;
        if (const DosStatus status = OpenUnlockedImageFile(path, use, file); status != DosOk) return status;
        identity = file.Identity();
        if (alreadyOpen(*identity)) return DosOk;
        const auto left = std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                     deadline - std::chrono::steady_clock::now()));
        std::unique_ptr<ImageAccess> locked;
        if (const DosStatus status = LockImageFile(std::move(file), left, locked); status != DosOk) return status;
        // A run that waited may hold a file that is no longer the image: what it wrote there would
        // be lost with the unlinked file.
        if (PathNames(path, *identity)) {
            image = std::move(locked);
            return DosOk;
        }
        if (std::chrono::steady_clock::now() >= deadline) return DosErrorDriveNotReady;
    }
}

DosStatus OpenImageFile(const std::string& path, std::chrono::milliseconds lockWait,
                        std::unique_ptr<ImageAccess>& image)
{
    std::optional<ImageFileIdentity> identity;
    return OpenImageFile(
        path, DriveUse::ReadAndWrite, lockWait, [](const ImageFileIdentity&) { return false; }, identity, image);
}

}  // namespace reelpack::fat::posix
