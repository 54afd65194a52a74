#pragma once

// A disk image held in memory, for the unit tests and the fuzz target. It can be told to stop
// taking writes after a number of them: the image then holds exactly what a run cut off at that
// moment would have left on the disk.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "dos/fat/ImageAccess.h"

namespace reelpack::fat {

class MemoryImage final : public ImageAccess {
public:
    explicit MemoryImage(std::vector<std::uint8_t> bytes, ImageWrites writes = ImageWrites::Allowed)
        : bytes_(std::move(bytes)), writes_(writes)
    {}

    [[nodiscard]] DosStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] DosStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] DosStatus Flush() override { return DosOk; }
    std::uint64_t Size() const override { return bytes_.size(); }
    ImageWrites Writes() const override { return writes_; }

    // From now on only `count` more writes land; every later one fails with a write fault (29)
    // and changes nothing.
    void CutOffAfterWrites(std::size_t count) { writesLeft_ = count; }
    std::size_t WritesTaken() const { return writesTaken_; }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    ImageWrites writes_;
    std::size_t writesLeft_ = std::numeric_limits<std::size_t>::max();
    std::size_t writesTaken_ = 0;
};

}  // namespace reelpack::fat
