#pragma once

// The fixture writer: builds slide shows, charts and templates byte by byte, independently of the
// program's own readers, so that a test can make any file a user might have, well-formed or not.
// Every offset here is written out as a number on purpose: the writer must not share constants
// with the code it tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/TempTree.h"

namespace reelpack::testing {

// SALES.CHT -> "SALES   .CHT": the base name padded with blanks to eight characters.
std::string PaddedName(std::string_view name);

struct SlideSpec {
    std::string name;  // as stored; use PaddedName() for the package's own form
    std::uint8_t chartType = 0;
    std::uint8_t chartSubtype = 0;
    std::string description;  // at most 40 characters
    std::uint16_t dataBlock = 0;
};

struct ShowSpec {
    std::string tag = "SHOW";                         // the first four bytes
    std::string description;                          // at most 40 characters
    std::vector<SlideSpec> slides;                    // slide k goes into slot k unless `slots` says otherwise
    std::optional<std::int16_t> slideCount;           // default: the number of slides
    std::optional<std::vector<std::uint16_t>> order;  // default: 1, 2, 3, ...; written from word 1
    std::optional<std::vector<int>> slots;            // slot number (1 to 90) of each slide
    Bytes trailing;                                   // bytes after the 8192-byte fixed part
    std::optional<std::size_t> cutTo;                 // keep only this many bytes of the result
};

// The bytes of a show file: the fixed part (8192 bytes) and `trailing`.
Bytes ShowBytes(const ShowSpec& layout);

// One record of a chart's or template's stream.
struct RecordSpec {
    std::int16_t type = 0;
    Bytes body;
    std::optional<std::uint16_t> declaredLength;  // default: the body's size
};

RecordSpec EndRecord();
RecordSpec TitleRecord(std::string_view title);
RecordSpec ChartTypeRecord(std::uint16_t chartType, std::uint16_t chartSubtype);
// A linked-file record: index, four words, the name field (length byte and 13 bytes), two bytes,
// eight unread bytes and a text.
RecordSpec LinkedFileRecord(std::uint16_t index, std::string_view name, std::string_view text = "");

// Tag followed by the records, with an end record appended unless `withEnd` is false.
Bytes RecordStreamBytes(std::string_view tag, const std::vector<RecordSpec>& records, bool withEnd = true);

struct ChartSpec {
    std::string tag = "Falc";  // "tplt" for a template
    std::string title;
    std::optional<std::uint16_t> chartType;
    std::uint16_t chartSubtype = 0;
    std::vector<std::string> linkedFiles;  // entry i+1; an empty string leaves that entry out
};

// A chart or template as a record stream: title, type, linked files, end.
Bytes ChartBytes(const ChartSpec& layout);

// A chart in the older layout: "PCOK", then an image of the summary (title at 6, type at 48,
// subtype at 50, linked file i at 28 + 66 * i), `totalSize` bytes in all.
Bytes OlderLayoutChartBytes(const ChartSpec& layout, std::size_t totalSize = 4716);

}  // namespace reelpack::testing
