#include "dos/fat/FatFile.h"

#include <algorithm>
#include <utility>

#include "dos/fat/EntryTimes.h"

namespace reelpack::fat {

namespace {

// Enough for most files of a show in one read of the image, and for a whole copy block many times over.
constexpr std::size_t readAheadBytes = 64 * 1024;

}  // namespace

FatFile::FatFile(std::shared_ptr<SharedVolume> volume, const DirectoryEntry& entry, FileReader&& reader,
                 FileWrites writes)
    : shared_(std::move(volume)), directory_(entry.location.directory), opened_(entry), reader_(std::move(reader)),
      writes_(writes)
{}

FatFile::FatFile(std::shared_ptr<SharedVolume> volume, DirectoryRef directory, PendingFile&& file)
    : shared_(std::move(volume)), directory_(directory), pending_(std::move(file))
{}

DosStatus FatFile::StartWriting()
{
    if (pending_.IsOpen()) return DosOk;
    if (writes_ == FileWrites::Refused || !opened_) return DosErrorAccessDenied;
    window_.clear();
    return shared_->volume->BeginFile(opened_->location.directory, opened_->name, StartFrom::OldContent, pending_);
}

DosStatus FatFile::ReadAhead(std::span<std::uint8_t> bytes, std::size_t& done)
{
    while (done < bytes.size()) {
        const std::uint64_t at = static_cast<std::uint64_t>(position_) + done;
        if (at < windowAt_ || at >= static_cast<std::uint64_t>(windowAt_) + window_.size()) {
            if (at >= reader_.Size()) break;
            window_.resize(readAheadBytes);
            std::size_t got = 0;
            const DosStatus status = reader_.Read(static_cast<std::uint32_t>(at), window_, got);
            window_.resize(got);
            windowAt_ = static_cast<std::uint32_t>(at);
            // Damage is met where the reads reach it: what lies before it is served first.
            if (got == 0) return status;
        }
        const std::size_t within = static_cast<std::size_t>(at - windowAt_);
        const std::size_t piece = std::min(bytes.size() - done, window_.size() - within);
        std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(within), piece,
                    bytes.begin() + static_cast<std::ptrdiff_t>(done));
        done += piece;
    }
    return DosOk;
}

DosStatus FatFile::Read(std::span<std::uint8_t> bytes, std::size_t& done)
{
    done = 0;
    DosStatus status = DosOk;
    if (pending_.IsOpen()) {
        status = pending_.Read(position_, bytes, done);
    } else {
        status = ReadAhead(bytes, done);
    }
    if (status != DosOk) {
        done = 0;
        return status;
    }
    position_ += static_cast<std::uint32_t>(done);
    return DosOk;
}

DosStatus FatFile::Write(std::span<const std::uint8_t> bytes, std::size_t& done)
{
    done = 0;
    const DosStatus started = StartWriting();
    // A volume without room to start the replacement takes nothing: DOS's short write, and a
    // close that says the file was not written.
    if (started == DosErrorShortTransfer) {
        notStarted_ = started;
        return DosOk;
    }
    if (started != DosOk) return started;
    const DosStatus status = pending_.Write(position_, bytes, done);
    position_ += static_cast<std::uint32_t>(done);
    NoteTakenPlace();
    // A full volume is DOS's short write, which the caller sees from `done`.
    return status == DosErrorShortTransfer ? DosOk : status;
}

DosStatus FatFile::EndHere()
{
    if (const DosStatus started = StartWriting(); started != DosOk) return started;
    const DosStatus status = pending_.SetLength(position_);
    NoteTakenPlace();
    return status;
}

void FatFile::NoteTakenPlace()
{
    // A replacement that took the old file's place changed the name's entry: searches must see it.
    if (!pending_.TookOldPlace() || placeTaken_) return;
    placeTaken_ = true;
    shared_->Changed(directory_);
}

DosStatus FatFile::Seek(std::uint32_t position)
{
    position_ = position;
    return DosOk;
}

DosStatus FatFile::Tell(std::uint32_t& position)
{
    position = position_;
    return DosOk;
}

DosStatus FatFile::GetTime(FileTime& time)
{
    // DOS answers from the entry as it read it at the open, or from what was given to the handle.
    if (keptTime_) {
        time = *keptTime_;
    } else if (opened_) {
        time = TimeOf({opened_->time, opened_->date});
    } else {
        time = CurrentTime();
    }
    return DosOk;
}

DosStatus FatFile::SetTime(const FileTime& time)
{
    keptTime_ = time;
    // A file being written takes its time when it is committed; a file that is only open takes
    // it now, in its entry.
    if (pending_.IsOpen() || !opened_) return DosOk;
    const DosTimestamp stamp = StampOf(time);
    const DosStatus status = shared_->volume->SetTime(*opened_, stamp);
    shared_->Changed(directory_);
    if (status == DosOk) {
        opened_->time = stamp.time;
        opened_->date = stamp.date;
    }
    return status;
}

DosStatus FatFile::Close(CloseAction action)
{
    if (!pending_.IsOpen()) return action == CloseAction::Abandon ? DosOk : notStarted_;
    if (action == CloseAction::Abandon) {
        pending_.Abandon();
        if (placeTaken_) shared_->Changed(directory_);
        return DosOk;
    }
    DirectoryEntry committed;
    const DosStatus status = pending_.Commit(StampOf(keptTime_.value_or(CurrentTime())), committed);
    if (status == DosOk) {
        shared_->Committed(committed);
    } else {
        shared_->Changed(directory_);
    }
    return status;
}

}  // namespace reelpack::fat
