#include <string>
#include <vector>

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

std::string JsonBool(Presence presence) { return presence == Presence::found ? "true" : "false"; }

// JSON laid out as jq prints it: one member or element to a line, two blanks deeper per level,
// so that the object reads well in a terminal and diffs well in a file.
class JsonLines {
public:
    explicit JsonLines(Output& out) : out_(out) {}

    void Open(std::string_view key, char bracket)
    {
        BeginElement(key);
        out_.WriteChar(bracket);
        open_.push_back(false);
    }
    void Close(char bracket)
    {
        const bool hadElements = open_.back();
        open_.pop_back();
        if (hadElements) {
            out_.EndLine();
            Indent();
        }
        out_.WriteChar(bracket);
        if (open_.empty()) out_.EndLine();
    }
    // A member whose value is already JSON text.
    void Member(std::string_view key, std::string_view value)
    {
        BeginElement(key);
        out_.Write(value);
    }

private:
    void BeginElement(std::string_view key)
    {
        if (!open_.empty()) {
            if (open_.back()) out_.WriteChar(',');
            open_.back() = true;
            out_.EndLine();
            Indent();
        }
        if (!key.empty()) out_.Write(JsonString(key) + ": ");
    }
    void Indent()
    {
        for (std::size_t level = 0; level < open_.size(); ++level) out_.Write("  ");
    }

    Output& out_;
    std::vector<bool> open_;  // for each open object or list, whether it has an element yet
};

void WriteChart(JsonLines& json, const ChartInfo& chart)
{
    json.Member("chart_type", std::to_string(chart.chartType));
    json.Member("title", JsonString(chart.title));
    json.Open("links", '[');
    for (const LinkInfo& link : chart.links) {
        json.Open({}, '{');
        json.Member("file", JsonString(link.file));
        json.Member("found", JsonBool(link.presence));
        json.Close('}');
    }
    json.Close(']');
}

void WriteSlide(JsonLines& json, const SlideInfo& slide)
{
    json.Open({}, '{');
    json.Member("position", std::to_string(slide.position));
    json.Member("file", JsonString(slide.file));
    json.Member("description", JsonString(slide.description));
    json.Member("found", JsonBool(slide.presence));
    if (slide.chart) WriteChart(json, *slide.chart);
    if (slide.error != DosOk) json.Member("error", JsonString(StatusText(slide.error, KindChart)));
    json.Close('}');
}

}  // namespace

void WriteInfoJson(Output& out, std::string_view shownShow, const ShowInfo& info)
{
    JsonLines json(out);
    json.Open({}, '{');
    json.Member("show", JsonString(shownShow));
    json.Member("description", JsonString(info.description));
    json.Open("slides", '[');
    for (const SlideInfo& slide : info.slides) WriteSlide(json, slide);
    json.Close(']');
    json.Close('}');
}

}  // namespace reelpack
