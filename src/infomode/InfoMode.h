#pragma once

// Info mode: what a show holds, each slide with its file, its description and whether the file
// is there, and for a chart its type, title and linked files. It opens files for reading only and
// writes nothing, so that a show can be looked into on a disk that must not change.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dos/BoundedText.h"
#include "dos/Dos.h"
#include "prodfile/ChartSummary.h"
#include "run/Output.h"
#include "run/Run.h"

namespace reelpack {

enum class Presence : std::uint8_t { missing, found };

struct LinkInfo {
    LinkedName file;
    Presence presence = Presence::missing;
};

struct ChartInfo {
    std::uint16_t chartType = 0;
    Text40 title;
    std::vector<LinkInfo> links;  // the entries that name a file, in their order
};

struct SlideInfo {
    int position = 0;
    SlideName file;  // closed up: SALES.CHT, not the stored SALES   .CHT
    Text40 description;
    Presence presence = Presence::missing;
    std::optional<ChartInfo> chart;  // a chart or template that was read
    DosStatus error = DosOk;         // what reading a file that was found met
};

struct ShowInfo {
    Text40 description;
    std::vector<SlideInfo> slides;

    // Every file found, and no error met.
    bool Complete() const;
};

// Reads the show `showName` of the current directory and each file its slides name. Returns the
// status of loading the show: on any other than 0 the show could not be read and `info` is empty.
[[nodiscard]] DosStatus ReadShowInfo(Run& run, const PathString& showName, ShowInfo& info);

// What a status means, as one short text for a line of its own or a JSON value: the message DOS
// gives it, or what the package layer's own statuses mean for a file of `kind`.
std::string StatusText(DosStatus status, FileKind kind);

// `shownShow` is the show as the user named it, ready to be printed.
void WriteInfoText(Output& out, std::string_view shownShow, const ShowInfo& info);
void WriteInfoJson(Output& out, std::string_view shownShow, const ShowInfo& info);

}  // namespace reelpack
