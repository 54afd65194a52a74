#pragma once

// What reading each slide's chart or template gave, kept for the run. A chart that many slides
// name (in one show, or across the shows of a directory) is read once, not once per slide; every
// later use gives the same answer and reports the same failure, as a fresh reading would.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "dos/BoundedText.h"
#include "dos/Disk.h"
#include "dos/Dos.h"
#include "prodfile/ChartSummary.h"

namespace reelpack {

struct ChartReading {
    enum class Outcome : std::uint8_t {
        NotFound,  // no entry of the name: nothing was read, and nothing is reported
        Failed,    // found, but not a plain file, not opened, without its tag, or unreadable
        Read,
    };
    Outcome outcome = Outcome::NotFound;
    DosStatus failure = DosOk;  // what a failed reading reports
    // Of a chart read, what the modes use.
    std::uint16_t chartType = 0;
    std::uint16_t chartSubtype = 0;
    Text40 title;
    std::array<LinkedName, ChartSummary::linkedFileCount> linkedFiles;
    // The version of the chart that was read, so that the copy is made of that one.
    std::optional<FileStamp> stamp;
};

// By the slide's name as the show stores it. Hashed: verify mode asks for every slide of every
// show, ten thousand times in a large directory, and a hash meets one name where a sorted tree
// compares seven.
using ChartReadings = std::unordered_map<std::string, ChartReading>;

}  // namespace reelpack
