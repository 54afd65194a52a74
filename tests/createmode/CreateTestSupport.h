#pragma once

// What the create-mode tests share: a tree with drive C: mapped onto it, a way to run the binary
// there, and readers of a written show at literal offsets. The offsets are written out as numbers on
// purpose, so that a wrong constant in the program cannot hide behind the same constant here.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/PackageFixtures.h"
#include "support/RunBinary.h"
#include "support/TempTree.h"

namespace reelpack::testing {

// Drive C: is the folder "c" of the tree, and the program starts in its root unless told otherwise.
struct CreateTree {
    TempTree tree;
    std::filesystem::path driveC = tree.Dir("c");
    std::filesystem::path shows = tree.Dir("c/shows");
    std::map<char, std::filesystem::path> drives{{'C', driveC}};

    BinaryResult Run(const std::vector<std::string>& arguments) const { return RunIn(driveC, arguments); }
    BinaryResult RunIn(const std::filesystem::path& workingDirectory, const std::vector<std::string>& arguments) const
    {
        BinaryInvocation invocation;
        invocation.arguments = arguments;
        invocation.workingDirectory = workingDirectory;
        invocation.drives = drives;
        return RunReelPack(invocation);
    }
    void Chart(std::string_view relative, const std::string& title, std::uint16_t chartType = 1,
               std::uint16_t chartSubtype = 0) const
    {
        ChartSpec chart;
        chart.title = title;
        chart.chartType = chartType;
        chart.chartSubtype = chartSubtype;
        tree.Write(relative, ChartBytes(chart));
    }
};

inline std::uint16_t WordAt(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

// A length-prefixed text at `offset`, read at its length.
inline std::string TextAt(const Bytes& bytes, std::size_t offset)
{
    const std::size_t length = bytes.at(offset);
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1 + length));
}

inline std::size_t SlotAt(int slot) { return 148 + 88 * static_cast<std::size_t>(slot); }

// The fixed part of a show just created with no slides, byte for byte.
inline Bytes EmptyNewShowBytes()
{
    Bytes bytes(8192, 0);
    const std::string_view tag = "SHOW";
    std::copy(tag.begin(), tag.end(), bytes.begin());
    bytes[6] = 16;
    const std::string_view description = "This is a newly created slideshow.";
    bytes[8] = static_cast<std::uint8_t>(description.size());
    std::copy(description.begin(), description.end(), bytes.begin() + 9);
    bytes[50] = 255;
    bytes[51] = 255;
    bytes[52] = 1;
    return bytes;
}

struct ExpectedSlide {
    std::string paddedName;  // as the slot stores it, e.g. "SALES   .CHT"
    std::uint8_t chartType;
    std::uint8_t chartSubtype;
    std::string description;
};

// Checks a show written by create mode: the fixed part of a new show, the slides in slots 1 to n in
// order, and nothing in the slots after them.
inline void ExpectNewShow(const Bytes& show, const std::vector<ExpectedSlide>& slides)
{
    ASSERT_EQ(show.size(), 8192u);
    const Bytes empty = EmptyNewShowBytes();
    EXPECT_TRUE(std::equal(empty.begin(), empty.begin() + 4, show.begin())) << "tag";
    EXPECT_EQ(WordAt(show, 4), slides.size()) << "slideCount";
    EXPECT_TRUE(std::equal(empty.begin() + 6, empty.begin() + 56, show.begin() + 6)) << "header bytes 6 to 55";
    for (std::size_t k = 1; k <= slides.size(); ++k) {
        SCOPED_TRACE("slide " + std::to_string(k));
        const ExpectedSlide& slide = slides[k - 1];
        EXPECT_EQ(WordAt(show, 54 + 2 * k), k) << "order word";
        const std::size_t slot = SlotAt(static_cast<int>(k));
        EXPECT_EQ(show[slot], 12) << "name length";
        EXPECT_EQ(TextAt(show, slot), slide.paddedName);
        EXPECT_EQ(show[slot + 14], slide.chartType);
        EXPECT_EQ(show[slot + 15], slide.chartSubtype);
        EXPECT_EQ(TextAt(show, slot + 16), slide.description);
        EXPECT_EQ(WordAt(show, slot + 58), 0) << "dataBlock";
        EXPECT_EQ(show[slot + 60], 255);
        EXPECT_EQ(show[slot + 61], 255);
        // Create mode fills no other field of its entries, so every byte it does not name is 0.
        EXPECT_EQ(show[slot + 13], 0);
        for (std::size_t offset = 57; offset < 88; ++offset) {
            if (offset == 60 || offset == 61) continue;
            EXPECT_EQ(show[slot + offset], 0) << "slot byte " << offset;
        }
    }
    for (std::size_t k = slides.size() + 1; k <= 90; ++k) {
        EXPECT_EQ(WordAt(show, 54 + 2 * k), 0) << "order word " << k;
    }
    const std::size_t firstFree = SlotAt(static_cast<int>(slides.size()) + 1);
    for (std::size_t offset = firstFree; offset < 8192; ++offset) {
        if (show[offset] != 0) {
            ADD_FAILURE() << "byte " << offset << " after the last slide is " << int{show[offset]};
            break;
        }
    }
}

// One line of the /S listing.
inline std::string ListingLine(const std::string& paddedName, const std::string& title)
{
    return "  " + paddedName + "   " + title;
}

inline std::vector<std::string> ListingHeader(const std::string& showPath)
{
    return {"", "Adding the following charts to " + showPath + ":", "", "  CHARTNAME      COMMENT",
            "--------------------------"};
}

// "Error code: " and the number right-aligned in 14 characters.
inline std::string ErrorCodeLine(int code)
{
    std::string number = std::to_string(code);
    return "Error code: " + std::string(14 - number.size(), ' ') + number;
}

}  // namespace reelpack::testing
