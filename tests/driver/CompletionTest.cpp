// The bash completion, run by bash itself on a real directory: what it offers for a command line
// typed so far, FILE::PATH included, which bash hands over broken at its colons.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "dos/fat/ImageTools.h"
#include "support/TempTree.h"

namespace reelpack::testing {
namespace {

// The words of a line as bash gives them to a completion: broken at blanks, and at each run of
// colons, which stands as a word of its own; a line that ends in a blank has an empty word last.
std::vector<std::string> WordsAsBashBreaksThem(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream blanks(line);
    for (std::string word; blanks >> word;) {
        std::size_t at = 0;
        while (at < word.size()) {
            const bool colons = word[at] == ':';
            const std::size_t end = colons ? word.find_first_not_of(':', at) : word.find(':', at);
            const std::size_t stop = end == std::string::npos ? word.size() : end;
            words.push_back(word.substr(at, stop - at));
            at = stop;
        }
    }
    if (line.ends_with(' ')) words.emplace_back();
    return words;
}

std::vector<std::string> Offered(const TempTree& tree, const std::string& line)
{
    const std::string script = "cd \"$1\" && source \"$2\" && COMP_LINE=$3 && COMP_POINT=${#COMP_LINE} && shift 3 && "
                               "COMP_WORDS=(\"$@\") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _reelpack && "
                               "printf '%s\\n' \"${COMPREPLY[@]}\"";
    std::vector<std::string> arguments{"bash", "-c", script, "bash", tree.Root().string(), REELPACK_COMPLETION, line};
    for (const std::string& word : WordsAsBashBreaksThem(line)) arguments.push_back(word);
    const fatimages::ToolRun run = fatimages::RunTool(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> offered;
    std::istringstream lines(run.output);
    for (std::string reply; std::getline(lines, reply);) {
        if (!reply.empty()) offered.push_back(reply);
    }
    std::sort(offered.begin(), offered.end());
    return offered;
}

TEST(Completion, OffersFilesAndAFileFollowedByItsInsideMarkWhereADirectoryOrShowIsWanted)
{
    TempTree tree;
    tree.Write("old.zip", "PK");
    tree.Write("floppy.img", "image");
    tree.Write("Q1.SHW", "show");
    tree.Dir("SHOWS");
    struct Case {
        std::string line;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases{
        // One regular file named: it may be an image or archive to look into.
        {"reelpack --verify ol", {"old.zip", "old.zip::"}},
        {"reelpack --verify old.zip", {"old.zip", "old.zip::"}},
        // Many: the files and directories alone, as for any command.
        {"reelpack --verify ", {"Q1.SHW", "SHOWS", "floppy.img", "old.zip"}},
        // A show file is never an image or archive to look into.
        {"reelpack --info Q", {"Q1.SHW"}},
        {"reelpack --create SH", {"SHOWS"}},
        // What lies inside is not listed.
        {"reelpack --verify old.zip::", {}},
        {"reelpack --verify old.zip::SH", {}},
        // FILE::PATH is one path, so the destination comes next, and nothing after it.
        {"reelpack --copy old.zip::SHOWS/Q1.SHW fl", {"floppy.img", "floppy.img::"}},
        {"reelpack --copy old.zip::SHOWS/Q1.SHW floppy.img::DECK ", {}},
        {"reelpack --copy --li", {"--list"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Offered(tree, c.line), c.offered);
    }
}

}  // namespace
}  // namespace reelpack::testing
