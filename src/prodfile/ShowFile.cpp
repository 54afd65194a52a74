#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "prodfile/ShowImage.h"

namespace reelpack {

namespace {

constexpr std::string_view showTag = "SHOW";
constexpr std::uint16_t newShowHeaderWord = 16;
constexpr std::size_t newShowFlagOffsetA = 50;
constexpr std::size_t newShowFlagOffsetB = 51;
constexpr std::size_t newShowMarkOffset = 52;

// What this system writes into the parts of an appended slot that it does not take from the
// caller's entry.
constexpr std::size_t appendedMarkOffsetA = 60;
constexpr std::size_t appendedMarkOffsetB = 61;
struct ByteRange {
    std::size_t first;
    std::size_t count;
};
constexpr std::array<ByteRange, 3> appendedZeroRanges{{{62, 5}, {68, 10}, {78, 10}}};

bool IsFreeSlot(ShowImage& image, int slot) { return image.Slot(slot).Name().Empty(); }

}  // namespace

void LoadShowImage(DosServices& dos, PackageFiles& files, FileBlock& fileBlock, const PathString& name,
                   ShowAccess access)
{
    // A show that is only read opens for reading only, so that shows kept on read-only media or
    // marked read-only can still be verified and copied; only an update needs write access.
    const std::uint8_t mode = access == ShowAccess::ForUpdate ? DosOpenReadWrite : DosOpenRead;
    if (!OpenPackageFile(dos, name, fileBlock, mode)) return;
    if (!CheckFileTag(dos, files.olderLayout, fileBlock, KindShow)) return;
    if (!ReadBlocks(dos, fileBlock, files.showImage.bytes.data(), ShowImage::blockCount, 0)) {
        // The status stays that of the read; nothing was written, so the close can lose nothing.
        IgnoreStatus(DosClose(dos, fileBlock.transfer.handle));
    }
}

void SaveShowImage(DosServices& dos, PackageFiles& files, FileBlock& fileBlock)
{
    // The file is closed whatever the write gave. A file is written whole: its close is what puts it
    // under its name, so after a good write the close's status is the outcome of the save.
    const bool written = WriteBlocks(dos, fileBlock, files.showImage.bytes.data(), ShowImage::blockCount, 0);
    const DosStatus closed = DosClose(dos, fileBlock.transfer.handle);
    if (written) fileBlock.status = closed;
}

void CreateShowFile(DosServices& dos, PackageFiles& files, FileBlock& fileBlock, const PathString& name)
{
    std::uint16_t handle = 0;
    fileBlock.status = DosCreate(dos, name, handle);
    if (fileBlock.status != DosOk) return;
    fileBlock.transfer.handle = handle;

    ShowImage& image = files.showImage;
    image.bytes.fill(0);
    // The description field is copied whole, bytes past its length included.
    setTextAt(image.bytes, ShowImage::descriptionOffset, files.newShowDescription);
    std::copy(showTag.begin(), showTag.end(), image.bytes.begin());
    setU16At(image.bytes, ShowImage::headerWordOffset, newShowHeaderWord);
    setU8At(image.bytes, newShowFlagOffsetA, 255);
    setU8At(image.bytes, newShowFlagOffsetB, 255);
    setU8At(image.bytes, newShowMarkOffset, 1);
    WriteBlocks(dos, fileBlock, image.bytes.data(), ShowImage::blockCount, 0);
}

void AppendShowEntry(PackageFiles& files, FileBlock& /*fileBlock*/, const ShowEntry& entry)
{
    ShowImage& image = files.showImage;
    int slot = 1;
    while (slot <= ShowImage::maxSlides && !IsFreeSlot(image, slot)) ++slot;
    if (slot > ShowImage::maxSlides) return;

    // `slideCount` came from a file and may be anything; SetOrder writes only words 1 to 90, so a
    // count that is already 90 or more, or below 0, cannot put the slot number outside `order`.
    const int slideCount = image.SlideCount() + 1;
    image.SetSlideCount(static_cast<std::int16_t>(slideCount));

    const std::span<std::uint8_t, ShowEntryRef::size> target = image.Slot(slot).Bytes();
    const std::uint16_t dataBlock = u16At(target, ShowEntryRef::dataBlockOffset);
    std::copy(entry.bytes.begin(), entry.bytes.end(), target.begin());
    // The slot's data blocks belong to the show file, not to the entry.
    setU16At(target, ShowEntryRef::dataBlockOffset, dataBlock);
    image.SetOrder(slideCount, static_cast<std::uint16_t>(slot));

    setU8At(target, appendedMarkOffsetA, 255);
    setU8At(target, appendedMarkOffsetB, 255);
    for (const ByteRange& range : appendedZeroRanges) {
        std::fill_n(target.begin() + static_cast<std::ptrdiff_t>(range.first), range.count, std::uint8_t{0});
    }
}

}  // namespace reelpack
