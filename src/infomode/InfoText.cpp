/*
 * Prints a show that was already read into a ShowInfo as plain text: a heading, then a group of
 * lines for each slide. WriteInfoText walks the slides in order, and WriteSlide adds a slide's
 * error or its chart, with WriteLinks listing the linked files last. Lines are built piece by
 * piece on one channel, so the order of the calls is the layout.
 */
#include <string>

#include "infomode/InfoMode.h"
#include "run/Messages.h"

namespace reelpack {

namespace {

// Names are at most 12 characters, so every slide's presence and description start in one column.
constexpr std::int16_t nameColumnWidth = 14;
constexpr std::int16_t presenceColumnWidth = 9;
constexpr std::string_view detailIndent = "    ";

std::string_view PresenceWord(Presence presence) { return presence == Presence::found ? "found" : "missing"; }

void WriteLinks(Output& out, const ChartInfo& chart)
{
    for (const LinkInfo& link : chart.links) {
        out.Write(detailIndent);
        out.Write("linked ");
        out.Write(link.file);
        WriteBlanks(out, static_cast<std::int16_t>(nameColumnWidth - static_cast<std::int16_t>(link.file.Length())));
        out.Write(PresenceWord(link.presence));
        out.EndLine();
    }
}

void WriteSlide(Output& out, const SlideInfo& slide)
{
    out.WriteNumber(static_cast<std::int16_t>(slide.position), 2);
    out.Write("  ");
    out.Write(slide.file);
    // SALES.CHT has 9 characters, so 5 blanks follow it.
    WriteBlanks(out, static_cast<std::int16_t>(nameColumnWidth - static_cast<std::int16_t>(slide.file.Length())));
    const std::string_view presence = PresenceWord(slide.presence);
    out.Write(presence);
    if (!slide.description.Empty()) {
        // Pads "found" with 4 blanks and "missing" with 2; without a description the line ends at
        // the word, with no trailing blanks.
        WriteBlanks(out, static_cast<std::int16_t>(presenceColumnWidth - static_cast<std::int16_t>(presence.size())));
        out.Write(slide.description);
    }
    out.EndLine();
    if (slide.error != DosOk) {
        out.Write(detailIndent);
        out.Write("error: ");
        // KindChart serves templates too, since StatusText words only KindShow differently.
        out.Write(StatusText(slide.error, KindChart));
        out.EndLine();
    }
    if (!slide.chart) return;
    out.Write(detailIndent);
    out.Write("chart type ");
    out.Write(std::to_string(slide.chart->chartType));
    out.Write(", title: ");
    out.Write(slide.chart->title);
    out.EndLine();
    WriteLinks(out, *slide.chart);
}

}  // namespace

void WriteInfoText(Output& out, std::string_view shownShow, const ShowInfo& info)
{
    out.Write("Show: ");
    out.Write(shownShow);
    out.EndLine();
    out.Write("Description:");
    if (!info.description.Empty()) {
        out.Write(" ");
        out.Write(info.description);
    }
    out.EndLine();
    // Counts the listed slides; the last position can be higher, because ReadShowInfo skips
    // positions that hold no slide.
    out.Write(std::to_string(info.slides.size()));
    out.Write(info.slides.size() == 1 ? " slide" : " slides");
    out.EndLine();
    if (!info.slides.empty()) out.EndLine();
    for (const SlideInfo& slide : info.slides) WriteSlide(out, slide);
}

}  // namespace reelpack
