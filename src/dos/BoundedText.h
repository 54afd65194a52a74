#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace reelpack {

// A length-prefixed text of at most Capacity single-byte characters, the form every path, name and
// description takes in this program and in its files. It can never overrun: whatever is put into it
// beyond its capacity is cut, and the operations that must not cut (a command-line word) check
// `Fits` first.
//
// Like the texts stored in package files, the character bytes past the length are kept: a text read
// from a file field and written back carries the whole field, as the package's own programs copy
// texts whole.
template <std::size_t Capacity>
class BoundedText {
    static_assert(Capacity > 0 && Capacity <= 255, "the length is one byte");

public:
    static constexpr std::size_t capacity = Capacity;

    constexpr BoundedText() = default;
    constexpr BoundedText(std::string_view text) { Assign(text); }  // NOLINT: texts convert freely

    static constexpr bool Fits(std::string_view text) { return text.size() <= Capacity; }

    // Replaces the text; cuts it to the capacity and clears the bytes after it.
    constexpr void Assign(std::string_view text)
    {
        chars_.fill('\0');
        length_ = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
        std::copy_n(text.data(), length_, chars_.begin());
    }

    // Appends what fits; returns false when something had to be cut.
    constexpr bool Append(std::string_view text)
    {
        const std::size_t room = Capacity - length_;
        const std::size_t taken = std::min(room, text.size());
        std::copy_n(text.data(), taken, chars_.begin() + length_);
        length_ = static_cast<std::uint8_t>(length_ + taken);
        return taken == text.size();
    }
    constexpr bool Append(char c) { return Append(std::string_view(&c, 1)); }
    template <std::size_t Other>
    constexpr bool Append(const BoundedText<Other>& text)
    {
        return Append(text.View());
    }

    // Removes `count` characters starting at `position` (0-based); the rest moves left.
    constexpr void Erase(std::size_t position, std::size_t count)
    {
        if (position >= length_) return;
        count = std::min(count, length_ - position);
        std::copy(chars_.begin() + static_cast<std::ptrdiff_t>(position + count), chars_.begin() + length_,
                  chars_.begin() + static_cast<std::ptrdiff_t>(position));
        length_ = static_cast<std::uint8_t>(length_ - count);
    }

    // Shortens the text; a longer length is ignored.
    constexpr void Truncate(std::size_t length)
    {
        if (length < length_) length_ = static_cast<std::uint8_t>(length);
    }

    constexpr void Clear() { length_ = 0; }

    constexpr std::size_t Length() const { return length_; }
    constexpr bool Empty() const { return length_ == 0; }
    constexpr std::string_view View() const { return {chars_.data(), length_}; }
    std::string Str() const { return std::string(View()); }

    // Character access, 0-based; positions at or past the length read as '\0'.
    constexpr char At(std::size_t position) const { return position < length_ ? chars_[position] : '\0'; }
    constexpr char Last() const { return length_ > 0 ? chars_[length_ - 1u] : '\0'; }
    constexpr void Set(std::size_t position, char c)
    {
        if (position < length_) chars_[position] = c;
    }

    // Sets the length to `length` (at most the capacity) keeping the character bytes as they are:
    // the package's 12-character name form is built in place this way.
    constexpr void SetLengthKeepingBytes(std::size_t length, char fill = ' ')
    {
        length = std::min(length, Capacity);
        for (std::size_t i = length_; i < length; ++i) chars_[i] = fill;
        length_ = static_cast<std::uint8_t>(length);
    }
    constexpr void SetRaw(std::size_t position, char c)
    {
        if (position < Capacity) chars_[position] = c;
    }

    // The stored field: a length byte and Capacity character bytes. A length byte above the
    // capacity is cut to the capacity.
    static constexpr std::size_t fieldSize = Capacity + 1;
    void LoadField(std::span<const std::uint8_t> field)
    {
        chars_.fill('\0');
        if (field.empty()) {
            length_ = 0;
            return;
        }
        length_ = static_cast<std::uint8_t>(std::min<std::size_t>(field[0], Capacity));
        const std::size_t available = std::min(field.size() - 1, Capacity);
        for (std::size_t i = 0; i < available; ++i) chars_[i] = static_cast<char>(field[i + 1]);
    }
    void StoreField(std::span<std::uint8_t> field) const
    {
        if (field.empty()) return;
        field[0] = length_;
        const std::size_t room = std::min(field.size() - 1, Capacity);
        for (std::size_t i = 0; i < room; ++i) field[i + 1] = static_cast<std::uint8_t>(chars_[i]);
    }

    friend constexpr bool operator==(const BoundedText& a, const BoundedText& b) { return a.View() == b.View(); }
    friend constexpr bool operator==(const BoundedText& a, std::string_view b) { return a.View() == b; }

private:
    std::uint8_t length_ = 0;
    std::array<char, Capacity> chars_{};
};

using PathString = BoundedText<80>;  // paths, names, patterns, command-line words
using ShortName = BoundedText<15>;   // report-list entries
using Text40 = BoundedText<40>;      // show and chart descriptions and titles
using SlideName = BoundedText<12>;   // a slide's file name in a show
using LinkedName = BoundedText<13>;  // a linked file's name in a chart

}  // namespace reelpack
