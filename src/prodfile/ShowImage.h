#pragma once

// The fixed 8192-byte part of a slide-show file, held in memory as one image, and the operations
// that load, save, create and extend it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dos/BoundedText.h"
#include "dos/ByteImage.h"
#include "dos/Dos.h"
#include "prodfile/ChartSummary.h"
#include "prodfile/PackageFile.h"

namespace reelpack {

// Accessors over one 88-byte slide slot, in the image or in a slide entry being built.
class ShowEntryRef {
public:
    static constexpr std::size_t size = 88;
    static constexpr std::size_t nameOffset = 0;  // length byte and at most 12 characters
    static constexpr std::size_t chartTypeOffset = 14;
    static constexpr std::size_t chartSubtypeOffset = 15;
    static constexpr std::size_t descriptionOffset = 16;  // length byte and at most 40 characters
    static constexpr std::size_t dataBlockOffset = 58;

    explicit ShowEntryRef(std::span<std::uint8_t, size> bytes) : bytes_(bytes) {}

    std::span<std::uint8_t, size> Bytes() const { return bytes_; }
    SlideName Name() const { return textAt<12>(bytes_, nameOffset); }
    void SetName(const SlideName& name) const { setTextAt(bytes_, nameOffset, name); }
    std::uint8_t ChartType() const { return u8At(bytes_, chartTypeOffset); }
    void SetChartType(std::uint8_t value) const { setU8At(bytes_, chartTypeOffset, value); }
    std::uint8_t ChartSubtype() const { return u8At(bytes_, chartSubtypeOffset); }
    void SetChartSubtype(std::uint8_t value) const { setU8At(bytes_, chartSubtypeOffset, value); }
    Text40 Description() const { return textAt<40>(bytes_, descriptionOffset); }
    void SetDescription(const Text40& text) const { setTextAt(bytes_, descriptionOffset, text); }
    std::uint16_t DataBlock() const { return u16At(bytes_, dataBlockOffset); }

private:
    std::span<std::uint8_t, size> bytes_;
};

// A slide entry of its own, as create mode builds one before it is appended.
struct ShowEntry {
    std::array<std::uint8_t, ShowEntryRef::size> bytes{};
    ShowEntryRef Ref() { return ShowEntryRef(std::span<std::uint8_t, ShowEntryRef::size>(bytes)); }
};

struct ShowImage {
    static constexpr std::size_t size = 8192;
    static constexpr std::uint16_t blockCount = 16;
    static constexpr std::size_t slideCountOffset = 4;
    static constexpr std::size_t headerWordOffset = 6;
    static constexpr std::size_t descriptionOffset = 8;
    static constexpr std::size_t orderOffset = 56;
    static constexpr std::size_t slotsOffset = 236;
    static constexpr int maxSlides = 90;
    // Word k (1 to 90) of `order`, and slot n (1 to 90).
    static constexpr std::size_t OrderOffset(int k) { return 54 + 2 * static_cast<std::size_t>(k); }
    static constexpr std::size_t SlotOffset(int n) { return 148 + ShowEntryRef::size * static_cast<std::size_t>(n); }

    std::array<std::uint8_t, size> bytes{};

    std::int16_t SlideCount() const { return s16At(bytes, slideCountOffset); }
    void SetSlideCount(std::int16_t count) { setU16At(bytes, slideCountOffset, static_cast<std::uint16_t>(count)); }
    std::uint16_t Order(int k) const { return (k >= 1 && k <= maxSlides) ? u16At(bytes, OrderOffset(k)) : 0; }
    void SetOrder(int k, std::uint16_t slot)
    {
        if (k >= 1 && k <= maxSlides) setU16At(bytes, OrderOffset(k), slot);
    }
    Text40 Description() const { return textAt<40>(bytes, descriptionOffset); }

    // Slot n, 1 to 90. The caller guarantees the range; Slot clamps it so that nothing outside the
    // image can ever be reached.
    ShowEntryRef Slot(int n)
    {
        if (n < 1) n = 1;
        if (n > maxSlides) n = maxSlides;
        return ShowEntryRef(
            std::span<std::uint8_t, ShowEntryRef::size>(bytes.data() + SlotOffset(n), ShowEntryRef::size));
    }

    // The walk over a show. `slideCount` and `order` come from the file, so walkers go through these
    // two and nothing else: the number of positions a walk visits (slideCount limited to 0 to 90),
    // and the slot of the slide at position 1 to 90, or 0 when `order` names no slot 1 to 90 there
    // (such a position is passed over).
    int WalkLength() const
    {
        const int count = SlideCount();
        return count < 0 ? 0 : (count > maxSlides ? maxSlides : count);
    }
    int SlotOfPosition(int position) const
    {
        if (position < 1 || position > maxSlides) return 0;
        const int slot = Order(position);
        return (slot >= 1 && slot <= maxSlides) ? slot : 0;
    }
};

// The package layer's state for one run.
struct PackageFiles {
    ShowImage showImage;
    ChartSummary chartSummary;
    bool olderLayout = false;
    Text40 newShowDescription;
};

// How a show is opened: only to be read, or for an update that may write its fixed part back.
enum class ShowAccess : std::uint8_t {
    ReadOnly,
    ForUpdate,
};

// Opens `name` (for reading only, or for reading and writing when it is for update), checks the
// "SHOW" tag and reads the fixed part into the image. On status 0 the file stays open in
// `fileBlock`; otherwise it is closed.
void LoadShowImage(DosServices& dos, PackageFiles& files, FileBlock& fileBlock, const PathString& name,
                   ShowAccess access);
// Writes the image over the fixed part and closes the file; status is that of the write, or of the
// close (which commits the file) when the write succeeded.
void SaveShowImage(DosServices& dos, PackageFiles& files, FileBlock& fileBlock);
// Creates (or empties) `name`, builds a fresh image and writes it. The file stays open whenever it
// was created.
void CreateShowFile(DosServices& dos, PackageFiles& files, FileBlock& fileBlock, const PathString& name);
// Puts the entry into the first free slot as the next slide; changes only the image.
void AppendShowEntry(PackageFiles& files, FileBlock& fileBlock, const ShowEntry& entry);

}  // namespace reelpack
