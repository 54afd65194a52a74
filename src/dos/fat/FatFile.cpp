#include "dos/fat/FatFile.h"

#include <utility>

#include "dos/fat/EntryTimes.h"

namespace reelpack::fat {

FatFile::FatFile(std::shared_ptr<SharedVolume> volume, const DirectoryEntry& entry, FileReader&& reader,
                 FileWrites writes)
    : shared_(std::move(volume)), opened_(entry), reader_(std::move(reader)), writes_(writes)
{
}

FatFile::FatFile(std::shared_ptr<SharedVolume> volume, PendingFile&& file)
    : shared_(std::move(volume)), pending_(std::move(file))
{
}

DosStatus FatFile::StartWriting()
{
    if (pending_.IsOpen()) return DosOk;
    if (writes_ == FileWrites::Refused || !opened_) return DosErrorAccessDenied;
    return shared_->volume->BeginFile(opened_->location.directory, opened_->name, StartFrom::OldContent, pending_);
}

DosStatus FatFile::Read(std::span<std::uint8_t> bytes, std::size_t& done)
{
    done = 0;
    const DosStatus status = pending_.IsOpen() ? pending_.Read(position_, bytes, done) : reader_.Read(position_, bytes, done);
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
    // Replacing needs room for a copy of the whole old file first; a volume without it takes nothing.
    if (started == DosErrorShortTransfer) return DosOk;
    if (started != DosOk) return started;
    const DosStatus status = pending_.Write(position_, bytes, done);
    position_ += static_cast<std::uint32_t>(done);
    // A full volume is DOS's short write, which the caller sees from `done`.
    return status == DosErrorShortTransfer ? DosOk : status;
}

DosStatus FatFile::EndHere()
{
    if (const DosStatus started = StartWriting(); started != DosOk) return started;
    return pending_.SetLength(position_);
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
    shared_->Changed();
    if (status == DosOk) {
        opened_->time = stamp.time;
        opened_->date = stamp.date;
    }
    return status;
}

DosStatus FatFile::Close(CloseAction action)
{
    if (!pending_.IsOpen()) return DosOk;
    if (action == CloseAction::Abandon) {
        pending_.Abandon();
        return DosOk;
    }
    const DosStatus status = pending_.Commit(StampOf(keptTime_.value_or(CurrentTime())));
    shared_->Changed();
    return status;
}

}  // namespace reelpack::fat
