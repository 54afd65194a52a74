#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "dos/BoundedText.h"

namespace reelpack {

// Little-endian accessors for the byte images of the package's file formats. Every format is
// read and written through these at named offsets, never through a packed struct, so that the
// layout on disk does not depend on the compiler. An offset past the image reads as zero and
// writes nothing.

inline std::uint8_t u8At(std::span<const std::uint8_t> image, std::size_t offset)
{
    return offset < image.size() ? image[offset] : std::uint8_t{0};
}

inline std::uint16_t u16At(std::span<const std::uint8_t> image, std::size_t offset)
{
    return static_cast<std::uint16_t>(u8At(image, offset) | (u8At(image, offset + 1) << 8));
}

inline std::uint32_t u32At(std::span<const std::uint8_t> image, std::size_t offset)
{
    return static_cast<std::uint32_t>(u16At(image, offset)) |
           (static_cast<std::uint32_t>(u16At(image, offset + 2)) << 16);
}

inline std::int16_t s16At(std::span<const std::uint8_t> image, std::size_t offset)
{
    return static_cast<std::int16_t>(u16At(image, offset));
}

inline void setU8At(std::span<std::uint8_t> image, std::size_t offset, std::uint8_t value)
{
    if (offset < image.size()) image[offset] = value;
}

inline void setU16At(std::span<std::uint8_t> image, std::size_t offset, std::uint16_t value)
{
    setU8At(image, offset, static_cast<std::uint8_t>(value & 0xFFu));
    setU8At(image, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

inline void setU32At(std::span<std::uint8_t> image, std::size_t offset, std::uint32_t value)
{
    setU16At(image, offset, static_cast<std::uint16_t>(value & 0xFFFFu));
    setU16At(image, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// A text field: a length byte followed by Capacity character bytes.
template <std::size_t Capacity>
BoundedText<Capacity> textAt(std::span<const std::uint8_t> image, std::size_t offset)
{
    BoundedText<Capacity> text;
    if (offset < image.size()) text.LoadField(image.subspan(offset, std::min(image.size() - offset, Capacity + 1)));
    return text;
}

// The characters of a text field read in place, for a walk that only looks at them: the length is
// cut to the capacity, as textAt cuts it, and to the bytes the image holds.
template <std::size_t Capacity>
std::string_view textViewAt(std::span<const std::uint8_t> image, std::size_t offset)
{
    if (offset >= image.size()) return {};
    const std::size_t length = std::min({std::size_t{image[offset]}, Capacity, image.size() - offset - 1});
    return {reinterpret_cast<const char*>(image.data() + offset + 1), length};
}

template <std::size_t Capacity>
void setTextAt(std::span<std::uint8_t> image, std::size_t offset, const BoundedText<Capacity>& text)
{
    if (offset < image.size()) text.StoreField(image.subspan(offset, std::min(image.size() - offset, Capacity + 1)));
}

}  // namespace reelpack
