// The manual page's example outputs are the program's own: each block marked as an output is run
// on a copy of the bundled samples and compared line by line with the page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dos/archive/ArchiveTools.h"
#include "support/RunBinary.h"
#include "support/TempTree.h"

#ifndef REELPACK_MANUAL_PAGE
#error "REELPACK_MANUAL_PAGE must name docs/reelpack.1"
#endif

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view outputMarker = ".\\\" output: ";

// The text a line of an example shows, for the few escapes the page uses in them.
std::string Unescaped(std::string line)
{
    const std::vector<std::pair<std::string, std::string>> escapes{
        {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\-", "-"}, {"\\&", ""}, {"\\e", "\\"}};
    std::string text;
    for (std::size_t at = 0; at < line.size();) {
        bool replaced = false;
        for (const auto& [escape, shown] : escapes) {
            if (line.compare(at, escape.size(), escape) == 0) {
                text += shown;
                at += escape.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) text += line[at++];
    }
    return text;
}

// Each marked block of the page: its name and its lines as the reader sees them.
std::map<std::string, std::vector<std::string>> MarkedOutputs()
{
    std::ifstream page(REELPACK_MANUAL_PAGE);
    EXPECT_TRUE(page) << REELPACK_MANUAL_PAGE;
    std::map<std::string, std::vector<std::string>> outputs;
    std::string line;
    while (std::getline(page, line)) {
        if (!line.starts_with(outputMarker)) continue;
        const std::string name = line.substr(outputMarker.size());
        std::getline(page, line);
        EXPECT_EQ(line, ".EX") << "the output " << name << " stands in .EX and .EE";
        std::vector<std::string>& lines = outputs[name];
        while (std::getline(page, line) && line != ".EE") {
            // A line left empty is dropped by the formatters at the start of a block; \& keeps it.
            EXPECT_FALSE(line.empty()) << "an empty line of " << name << " is written \\&";
            lines.push_back(Unescaped(line));
        }
    }
    return outputs;
}

std::vector<std::string> LinesOf(const std::string& output, const std::string& root)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output[at] == '\r') continue;
        if (output[at] != '\n') {
            line += output[at];
            continue;
        }
        for (std::size_t found = line.find(root); found != std::string::npos; found = line.find(root)) {
            line.replace(found, root.size(), "...");
        }
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

TEST(ManualExamplesTest, EveryOutputOfThePageIsWhatTheProgramPrints)
{
    // As the page tells them: the samples in /srv/archive, the program started in /srv, and a
    // stick at /media/usb that is A: for the DOS forms.
    // An example on an archive has the samples packed first, as the page tells, by zip itself.
    enum class Samples : std::uint8_t { asTheyAre, alsoZipped };
    struct Example {
        std::string name;
        std::vector<std::string> arguments;
        Samples samples = Samples::asTheyAre;
    };
    const std::vector<Example> examples{
        {"info", {"--info", "archive/QUARTER.SHW"}},
        {"info-json", {"--info", "--json", "archive/BUDGET.SHW"}},
        {"host-verify", {"--verify", "--list", "archive/BUDGET.SHW"}},
        {"archive-verify", {"--verify", "--list", "old.zip::archive/budget.shw"}, Samples::alsoZipped},
        {"dos-copy", {"C:\\ARCHIVE\\QUARTER", "A:\\", "/s"}},
    };
    const std::map<std::string, std::vector<std::string>> page = MarkedOutputs();
    EXPECT_EQ(page.size(), examples.size()) << "every output of the page has its run here";
    bool zipMissing = false;
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        TempTree tree;
        tree.Dir("srv");
        fs::copy(fs::path(REELPACK_SAMPLES_DIR) / "ARCHIVE", tree.Path("srv/archive"));
        tree.Dir("media/usb");
        if (example.samples == Samples::alsoZipped) {
            if (!archives::ToolFor(archives::ArchiveKind::Zip)) {
                zipMissing = true;
                continue;
            }
            std::string output;
            ASSERT_EQ(archives::RunShell("cd '" + tree.Path("srv").string() + "' && zip -qr old.zip archive", output),
                      0)
                << output;
        }
        BinaryInvocation invocation;
        invocation.arguments = example.arguments;
        invocation.workingDirectory = tree.Path("srv");
        invocation.drives = {{'A', tree.Path("media/usb")}};
        const BinaryResult result = RunReelPack(invocation);
        const auto shown = page.find(example.name);
        ASSERT_NE(shown, page.end()) << "the page shows no output " << example.name;
        EXPECT_EQ(shown->second, LinesOf(result.out, fs::canonical(tree.Root()).string()));
    }
    if (zipMissing) GTEST_SKIP() << "no zip: the example on an archive was not run";
}

}  // namespace
}  // namespace reelpack::testing
