#pragma once

// The writes of a volume gathered for a while, so that a run that writes many files costs a few
// writes of the image instead of three for each file (its data, its chain, its entry), and so
// that the host gets its data in long stretches, which it puts on the disk much faster than
// stretches of one file each.
//
// What a batch holds lands in three steps, in this order: the data (one stretch of the disk,
// written into clusters that are free on the disk), then the FAT's changed sectors, then
// the directory bytes, in the order they were written. Every file whose commit is in the batch
// thus has its data on the disk before its chain, and its chain before its entry, as when each
// went to the image at once; a run cut off in the middle leaves each name with its old file or
// the whole new one. What must follow a directory write (an old chain freed after the entry that
// no longer names it) is not gathered: the volume writes the batch out first.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "dos/fat/FatTable.h"
#include "dos/fat/ImageAccess.h"

namespace reelpack::fat {

class WriteBatch {
public:
    // Enough for a show's files to reach the host in a few writes, little enough to hold.
    static constexpr std::size_t mostDataBytes = 1024 * 1024;
    static constexpr std::size_t mostDirectoryBytes = 64 * 1024;

    bool IsEmpty() const { return data_.empty() && !fatChanged_ && directoryWrites_.empty(); }

    // Takes data bytes at a volume offset when they continue the stretch held, or lie within it;
    // false when they do neither, or would make it longer than it may grow.
    bool TakeData(std::uint64_t offset, std::span<const std::uint8_t> bytes)
    {
        if (data_.empty()) {
            if (bytes.size() > mostDataBytes) return false;
            dataAt_ = offset;
            data_.reserve(mostDataBytes);
        }
        const std::uint64_t end = dataAt_ + data_.size();
        if (offset < dataAt_ || offset > end) return false;
        const std::size_t within = static_cast<std::size_t>(offset - dataAt_);
        if (within + bytes.size() > std::max(data_.size(), mostDataBytes)) return false;
        // Bytes over those held replace them; the rest extends the stretch.
        const std::size_t over = std::min(bytes.size(), data_.size() - within);
        std::copy_n(bytes.begin(), over, data_.begin() + static_cast<std::ptrdiff_t>(within));
        data_.insert(data_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(over), bytes.end());
        return true;
    }

    // Zeros from `from` to `to` when the stretch ends at `from`: the rest of a cluster past the
    // end of the file it ends, so that the next file's first cluster continues the stretch. The
    // caller vouches that those bytes belong to no file.
    void FillWithZeros(std::uint64_t from, std::uint64_t to)
    {
        if (data_.empty() || dataAt_ + data_.size() != from || to <= from) return;
        if (data_.size() + (to - from) > mostDataBytes) return;
        data_.resize(data_.size() + static_cast<std::size_t>(to - from), 0);
    }

    // The FAT has changes (the table itself keeps which sectors).
    void FatChanged() { fatChanged_ = true; }

    // Takes directory bytes at a volume offset; false when the batch holds as many as it may.
    // Bytes that continue the last write, or lie within it, join it.
    bool TakeDirectoryBytes(std::uint64_t offset, std::span<const std::uint8_t> bytes)
    {
        if (!directoryWrites_.empty()) {
            Write& last = directoryWrites_.back();
            const std::uint64_t end = last.offset + last.bytes.size();
            if (offset >= last.offset && offset <= end) {
                const std::size_t within = static_cast<std::size_t>(offset - last.offset);
                if (within + bytes.size() > last.bytes.size()) {
                    directoryBytes_ += within + bytes.size() - last.bytes.size();
                    last.bytes.resize(within + bytes.size());
                }
                std::copy(bytes.begin(), bytes.end(), last.bytes.begin() + static_cast<std::ptrdiff_t>(within));
                return directoryBytes_ <= mostDirectoryBytes;
            }
        }
        directoryWrites_.push_back({offset, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
        directoryBytes_ += bytes.size();
        return directoryBytes_ <= mostDirectoryBytes;
    }

    // Writes what the batch holds, in the order above, the volume starting at `volumeOffset` of
    // the image, and empties it whatever the outcome: after a failed write the volume takes no more.
    [[nodiscard]] DosStatus WriteOut(ImageAccess& image, std::uint64_t volumeOffset, FatTable& fat)
    {
        DosStatus status = DosOk;
        if (!data_.empty()) status = image.WriteAt(volumeOffset + dataAt_, data_);
        if (status == DosOk && fatChanged_) status = fat.WriteChanges(image);
        for (const Write& write : directoryWrites_) {
            if (status != DosOk) break;
            status = image.WriteAt(volumeOffset + write.offset, write.bytes);
        }
        Clear();
        return status;
    }

    void Clear()
    {
        data_.clear();
        fatChanged_ = false;
        directoryWrites_.clear();
        directoryBytes_ = 0;
    }

private:
    struct Write {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> bytes;
    };

    std::uint64_t dataAt_ = 0;
    std::vector<std::uint8_t> data_;
    bool fatChanged_ = false;
    std::vector<Write> directoryWrites_;
    std::size_t directoryBytes_ = 0;
};

}  // namespace reelpack::fat
