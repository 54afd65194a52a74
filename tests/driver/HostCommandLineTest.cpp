/*
 * Checks in process, without starting the program, the two steps that read a host command line.
 * IsHostCommandLine decides from the arguments whether they are the host's or a DOS command line,
 * and ParseHostCommandLine turns them into a HostCommand or refuses them with an error text. Each
 * test is a table of command lines walked by one loop, with TraceOf labelling the row, so that a
 * failure shows which command line caused it. The rows hold the arguments without the program's
 * name, and the files they mention are not created here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/HostCommandLine.h"

namespace reelpack {
namespace {

// The brackets keep the word limits visible: "--create", "my dir" gives "[--create][my dir]",
// which a plain join with blanks would blur. No arguments give an empty trace.
std::string TraceOf(const std::vector<std::string>& arguments)
{
    std::string trace;
    for (const std::string& argument : arguments) trace += "[" + argument + "]";
    return trace;
}

TEST(HostCommandLineTest, OnlyAFirstWordWithTwoDashesLeavesTheDosCommandLine)
{
    // A later "--list" does not count, as the rows beginning with "Q1" and "VERIFY" show. An
    // unknown word such as "--anything" does count, so that the host parser can refuse it by name.
    const std::vector<std::pair<std::vector<std::string>, bool>> cases{
        {{"--copy", "Q1.SHW"}, true},
        {{"--help"}, true},
        {{"--anything"}, true},
        {{"--"}, true},
        {{}, false},
        {{"Q1", "A:", "--list"}, false},
        {{"-h"}, false},
        {{"VERIFY", "--list"}, false},
        {{"/S"}, false},
    };
    for (const auto& [arguments, host] : cases) {
        SCOPED_TRACE(TraceOf(arguments));
        EXPECT_EQ(IsHostCommandLine(arguments), host);
    }
}

TEST(HostCommandLineTest, ReadsTheFormsWithTheirOptionsInAnyOrder)
{
    struct Case {
        std::vector<std::string> arguments;
        HostMode mode;
        Listing listing;
        ShowUpdate update;
        std::vector<std::string> operands;
    };
    // An option not given must leave its default, quiet or keep. The same mode named twice is
    // accepted; two different modes are refused in the next test.
    const std::vector<Case> cases{
        {{"--copy", "a.shw", "out"}, HostMode::copy, Listing::quiet, ShowUpdate::keep, {"a.shw", "out"}},
        {{"--json", "--info", "a.shw"}, HostMode::info, Listing::quiet, ShowUpdate::keep, {"a.shw"}},
        {{"--copy", "a.shw", "out", "--update", "--list"},
         HostMode::copy,
         Listing::eachFile,
         ShowUpdate::refresh,
         {"a.shw", "out"}},
        {{"--list", "--verify"}, HostMode::verify, Listing::eachFile, ShowUpdate::keep, {}},
        {{"--verify", "--verify", "dir"}, HostMode::verify, Listing::quiet, ShowUpdate::keep, {"dir"}},
        {{"--create", "my dir"}, HostMode::create, Listing::quiet, ShowUpdate::keep, {"my dir"}},
        // After "--" every word is a path, even one that looks like an option.
        {{"--copy", "--", "--list", "/S"}, HostMode::copy, Listing::quiet, ShowUpdate::keep, {"--list", "/S"}},
        // As with the host's tools, --help and --version answer whatever stands beside them.
        {{"--copy", "a.shw", "--help"}, HostMode::help, Listing::quiet, ShowUpdate::keep, {"a.shw"}},
        {{"--version", "/S"}, HostMode::version, Listing::quiet, ShowUpdate::keep, {"/S"}},
        {{"--version", "--help"}, HostMode::help, Listing::quiet, ShowUpdate::keep, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TraceOf(c.arguments));
        HostCommand command;
        std::string error;
        // A refused row ends the whole test here, because the fields of a command that was not
        // parsed would say nothing.
        ASSERT_TRUE(ParseHostCommandLine(c.arguments, command, error)) << error;
        EXPECT_EQ(command.mode, c.mode);
        EXPECT_EQ(command.listing, c.listing);
        EXPECT_EQ(command.update, c.update);
        EXPECT_EQ(command.operands, c.operands);
        // The expected format is worked out from the words instead of having a field in Case. The
        // search does not stop at "--", so a row with "--json" as a path would need another way to
        // state its format.
        const bool json = std::find(c.arguments.begin(), c.arguments.end(), "--json") != c.arguments.end();
        EXPECT_EQ(command.format, json ? InfoFormat::json : InfoFormat::text);
    }
}

TEST(HostCommandLineTest, RefusesWhatNoFormAllows)
{
    // The second member is a piece of the message, so the wording around it may change without
    // touching the table.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--dry-run", "a.shw", "out"}, "unknown option '--dry-run'"},
        {{"--copy", "a.shw", "--LIST"}, "unknown option '--LIST'"},
        {{"--list=yes", "--verify"}, "unknown option '--list=yes'"},
        // An unknown word is refused before --help could answer it away.
        {{"--help", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--"}, "--copy, --verify or --create"},
        {{"--update", "a.shw"}, "--copy, --verify or --create"},
        {{"--copy", "--create"}, "--copy and --create cannot be combined"},
        {{"--create", "--update"}, "--update belongs to --copy only"},
        {{"--copy", "--list"}, "--copy needs the show file to copy"},
        // As cp does: a destination left out would fill whatever directory the command was typed in.
        {{"--copy", "a.shw"}, "--copy needs the destination directory"},
        {{"--info"}, "--info needs the show file"},
        {{"--info", "a.shw", "b.shw"}, "too many paths for --info"},
        {{"--info", "--list", "a.shw"}, "leave out --list"},
        {{"--verify", "--json", "dir"}, "--json belongs to --info only"},
        {{"--info", "--verify", "a.shw"}, "--info and --verify cannot be combined"},
        {{"--copy", "a", "b", "c"}, "'c' is one more"},
        {{"--verify", "a", "b"}, "too many paths for --verify ('b' is one more)"},
        {{"--create", "a", "b"}, "too many paths for --create"},
    };
    for (const auto& [arguments, part] : cases) {
        SCOPED_TRACE(TraceOf(arguments));
        HostCommand command;
        std::string error;
        EXPECT_FALSE(ParseHostCommandLine(arguments, command, error));
        EXPECT_NE(error.find(part), std::string::npos) << error;
        // The text must come without a line end of its own: the end-to-end tests expect one LF on
        // standard error, at the very end.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace reelpack
