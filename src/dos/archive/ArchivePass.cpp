/*
 * Feeds libarchive from an open descriptor through three callbacks and turns its answers into DOS
 * statuses. Start sets up and opens a reader; NextHeader then steps from member to member, and
 * ReadData drains the member whose header came last. The callbacks share one Source, whose offset
 * is the pass's own place in the file. Until Start succeeds there is no reader, and the reading
 * methods answer with a fault.
 */
#include "dos/archive/ArchivePass.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/posix/Descriptor.h"

namespace reelpack::archive {

namespace {

// libarchive asks for the file in blocks of this size; a pass holds one block at a time.
constexpr std::size_t blockSize = 64 * 1024;

}  // namespace

la_ssize_t ArchivePass::ReadBlock(struct archive* reader, void* data, const void** buffer)
{
    Source& source = *static_cast<Source*>(data);
    // pread takes its position from the Source and leaves the descriptor's own untouched, so
    // passes that share a descriptor do not move each other. A 0 at the file's end goes back as it
    // is, and libarchive takes it for the end.
    const ssize_t got = posix::RetryAfterSignal(
        [&] { return ::pread(source.descriptor, source.block.data(), source.block.size(), source.offset); });
    if (got < 0) {
        Lib().set_error(reader, errno, "the archive file cannot be read");
        return ARCHIVE_FATAL;
    }
    source.offset += got;
    *buffer = source.block.data();
    return got;
}

la_int64_t ArchivePass::SeekTo(struct archive* reader, void* data, la_int64_t offset, int whence)
{
    Source& source = *static_cast<Source*>(data);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = source.offset;
    } else if (whence == SEEK_END) {
        struct stat info {};
        if (::fstat(source.descriptor, &info) != 0) {
            Lib().set_error(reader, errno, "the archive file cannot be read");
            return ARCHIVE_FATAL;
        }
        base = info.st_size;
    }
    // With SEEK_SET the base stays 0. In a file of 1000 bytes, SEEK_END with -22 gives 978; a
    // target past the end is accepted, and a read there gets 0 bytes.
    const std::int64_t target = base + offset;
    if (target < 0) {
        Lib().set_error(reader, EINVAL, "a seek before the archive's start");
        return ARCHIVE_FATAL;
    }
    source.offset = target;
    return target;
}

la_int64_t ArchivePass::SkipAhead(struct archive* /*reader*/, void* data, la_int64_t request)
{
    Source& source = *static_cast<Source*>(data);
    if (request < 0) return 0;
    source.offset += request;
    return request;
}

DosStatus ArchivePass::Start(int descriptor, ArchivePass& pass)
{
    pass = ArchivePass{};
    // Has to come before the first Lib() call, which dereferences this same pointer untested.
    if (LoadedLibArchive() == nullptr) return DosErrorDriveNotReady;
    // Held on the heap because libarchive keeps its address, which must stay the same when the
    // pass is moved.
    auto source = std::make_unique<Source>();
    source->descriptor = descriptor;
    source->block.resize(blockSize);
    std::unique_ptr<struct archive, Closer> reader(Lib().read_new());
    if (!reader) return DosErrorDriveNotReady;
    Lib().read_support_filter_all(reader.get());
    Lib().read_support_format_all(reader.get());
    // A CD image is read as DOS read it: by its primary directory and its 8.3 names, the Joliet and
    // Rock Ridge names that later systems added left aside.
    static_cast<void>(Lib().read_set_format_option(reader.get(), "iso9660", "joliet", nullptr));
    static_cast<void>(Lib().read_set_format_option(reader.get(), "iso9660", "rockridge", nullptr));
    Lib().read_set_callback_data(reader.get(), source.get());
    Lib().read_set_read_callback(reader.get(), &ArchivePass::ReadBlock);
    Lib().read_set_seek_callback(reader.get(), &ArchivePass::SeekTo);
    Lib().read_set_skip_callback(reader.get(), &ArchivePass::SkipAhead);
    // Opening may already call the read callback, so the callbacks and a filled Source must be in
    // place by now.
    if (Lib().read_open1(reader.get()) != ARCHIVE_OK) return DosErrorDriveNotReady;
    pass.source_ = std::move(source);
    pass.reader_ = std::move(reader);
    return DosOk;
}

DosStatus ArchivePass::NextHeader(archive_entry*& entry)
{
    entry = nullptr;
    if (!reader_) return DosErrorReadFault;
    const int result = Lib().read_next_header(reader_.get(), &entry);
    if (result == ARCHIVE_EOF) return DosErrorFileNotFound;
    // A warning (a name that did not convert, an attribute not understood) leaves the header usable.
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN) return entry != nullptr ? DosOk : DosErrorReadFault;
    return DosErrorReadFault;
}

DosStatus ArchivePass::FirstHeader(archive_entry*& entry)
{
    const DosStatus status = NextHeader(entry);
    if (status == DosErrorReadFault) return DosErrorDriveNotReady;
    if (status == DosOk) return DosOk;
    // The mask drops the variant: ustar, 0x30001, becomes the tar family, 0x30000. An end of
    // archive in another format, such as a ZIP without members, keeps its status 2.
    const int format = Format() & ARCHIVE_FORMAT_BASE_MASK;
    return format == ARCHIVE_FORMAT_EMPTY || format == ARCHIVE_FORMAT_TAR ? DosErrorDriveNotReady : status;
}

DosStatus ArchivePass::ReadData(std::uint8_t* bytes, std::size_t size, std::size_t& done)
{
    done = 0;
    if (!reader_) return DosErrorReadFault;
    const la_ssize_t got = Lib().read_data(reader_.get(), bytes, size);
    if (got < 0) return DosErrorReadFault;
    done = static_cast<std::size_t>(got);
    return DosOk;
}

int ArchivePass::Format() const { return reader_ ? Lib().format(reader_.get()) : 0; }

}  // namespace reelpack::archive
