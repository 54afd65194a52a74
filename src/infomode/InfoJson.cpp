#include <string>

#include "infomode/InfoMode.h"

namespace reelpack {

namespace {

// A JSON string. Control bytes are left to the channel, which shows them as '?' on the host
// forms; bytes from 80h up pass as the file holds them.
std::string JsonString(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

template <std::size_t N>
std::string JsonString(const BoundedText<N>& text)
{
    return JsonString(text.View());
}

std::string_view JsonBool(Presence presence) { return presence == Presence::found ? "true" : "false"; }

std::string ChartFields(const ChartInfo& chart)
{
    std::string fields = ", \"chart_type\": " + std::to_string(chart.chartType) +
                         ", \"title\": " + JsonString(chart.title) + ", \"links\": [";
    for (std::size_t i = 0; i < chart.links.size(); ++i) {
        if (i > 0) fields += ", ";
        fields += "{\"file\": " + JsonString(chart.links[i].file) +
                  ", \"found\": " + std::string(JsonBool(chart.links[i].presence)) + "}";
    }
    return fields + "]";
}

std::string SlideObject(const SlideInfo& slide)
{
    std::string object = "{\"position\": " + std::to_string(slide.position) + ", \"file\": " +
                         JsonString(slide.file) + ", \"description\": " + JsonString(slide.description) +
                         ", \"found\": " + std::string(JsonBool(slide.presence));
    if (slide.chart) object += ChartFields(*slide.chart);
    if (slide.error != DosOk) object += ", \"error\": " + JsonString(StatusText(slide.error, KindChart));
    return object + "}";
}

}  // namespace

void WriteInfoJson(Output& out, std::string_view shownShow, const ShowInfo& info)
{
    // One slide to a line, so that the object reads well in a terminal and diffs well in a file.
    out.Write("{\"show\": " + JsonString(shownShow) + ", \"description\": " + JsonString(info.description) +
              ", \"slides\": [");
    for (std::size_t i = 0; i < info.slides.size(); ++i) {
        out.EndLine();
        out.Write("  " + SlideObject(info.slides[i]));
        if (i + 1 < info.slides.size()) out.Write(",");
    }
    if (!info.slides.empty()) out.EndLine();
    out.Write("]}");
    out.EndLine();
}

}  // namespace reelpack
