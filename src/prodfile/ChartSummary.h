#pragma once

// What the record reader takes from a chart or template. The image is laid out byte for byte as
// the older chart layout stores it, which is why it is 11444 bytes although only a few fields are
// used.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/BoundedText.h"
#include "dos/ByteImage.h"
#include "dos/Dos.h"
#include "prodfile/PackageFile.h"

namespace reelpack {

struct ChartSummary {
    static constexpr std::size_t size = 11444;
    static constexpr std::size_t olderLayoutSize = 4716;
    static constexpr std::size_t titleOffset = 6;
    static constexpr std::size_t chartTypeOffset = 48;
    static constexpr std::size_t chartSubtypeOffset = 50;
    static constexpr std::size_t linkedFilesOffset = 94;
    static constexpr int linkedFileCount = 6;
    static constexpr std::size_t linkedFileSize = 66;
    // Entry i (1 to 6) begins here.
    static constexpr std::size_t LinkedFileOffset(int i) { return 28 + linkedFileSize * static_cast<std::size_t>(i); }

    // Offsets inside one linked-file entry.
    static constexpr std::size_t linkedWordAOffset = 0;
    static constexpr std::size_t linkedWordBOffset = 2;
    static constexpr std::size_t linkedWordCOffset = 4;
    static constexpr std::size_t linkedWordDOffset = 6;
    static constexpr std::size_t linkedNameOffset = 8;
    static constexpr std::size_t linkedByteAOffset = 22;
    static constexpr std::size_t linkedByteBOffset = 23;
    static constexpr std::size_t linkedTextOffset = 24;

    std::array<std::uint8_t, size> bytes{};

    Text40 Title() const { return textAt<40>(bytes, titleOffset); }
    std::uint16_t ChartType() const { return u16At(bytes, chartTypeOffset); }
    std::uint16_t ChartSubtype() const { return u16At(bytes, chartSubtypeOffset); }
    // The name of linked file i (1 to 6); empty when the entry is empty or i is out of range.
    LinkedName LinkedFileName(int i) const
    {
        if (i < 1 || i > linkedFileCount) return {};
        return textAt<13>(bytes, LinkedFileOffset(i) + linkedNameOffset);
    }
    // The same name read in place, for a walk that only looks at it: verify mode takes every
    // linked name of every slide, and a text copied out first costs more than the look-at.
    std::string_view LinkedFileNameView(int i) const
    {
        if (i < 1 || i > linkedFileCount) return {};
        return textViewAt<LinkedName::capacity>(bytes, LinkedFileOffset(i) + linkedNameOffset);
    }
};

// Fills `summary` from the chart or template open in `fileBlock`, which CheckFileTag has just
// accepted (and which set `olderLayout` for it). Closes the file in every case. On a non-zero status
// the summary is all zero and must not be used.
void ReadChartSummary(DosServices& dos, bool olderLayout, FileBlock& fileBlock, ChartSummary& summary);

}  // namespace reelpack
