/*
 * Tests whether a file is an archive and mounts one as a disk. The test's descriptor and pass end
 * with it, so the mount opens the file anew.
 */
#include "dos/archive/ArchiveDrive.h"

#include <fcntl.h>

#include <utility>

#include "dos/archive/ArchiveDisk.h"
#include "dos/archive/ArchivePass.h"
#include "dos/posix/Descriptor.h"

namespace reelpack {

bool LooksLikeArchive(const std::string& path)
{
    const posix::Descriptor file(
        posix::RetryAfterSignal([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); }));
    if (!file.IsOpen()) return false;
    archive::ArchivePass pass;
    if (archive::ArchivePass::Start(file.Get(), pass) != DosOk) return false;
    archive_entry* entry = nullptr;
    const DosStatus status = pass.FirstHeader(entry);
    // An archive with no members is an archive still.
    return status == DosOk || status == DosErrorFileNotFound;
}

std::unique_ptr<Disk> OpenArchiveDrive(const std::string& path, DosStatus& status)
{
    std::shared_ptr<archive::MountedArchive> mounted;
    status = archive::MountArchive(path, mounted);
    // After a failed mount `mounted` is null, so the caller still gets a disk, one that answers as
    // not ready.
    return std::make_unique<archive::ArchiveDisk>(std::move(mounted));
}

}  // namespace reelpack
