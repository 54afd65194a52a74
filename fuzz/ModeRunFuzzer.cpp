// One whole run of each mode over a small tree cut from the input: copy with /S and /U, verify /S
// and create /S, each on a freshly laid tree. Besides the sanitizers, the target checks the
// program's promises to the user: exit code 0, the starting directory restored, and no source file
// changed but the ones a mode may write (the show's fixed part under /U, "NEWSHOW.SHW" in create).

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TreeInput.h"
#include "driver/Program.h"

using namespace reelpack;

namespace {

struct Tree {
    std::filesystem::path driveC;
    std::filesystem::path source;
    std::filesystem::path driveD;
};

Tree LayTree(const std::vector<fuzz::TreeFile>& files)
{
    const auto& root = fuzz::FreshScratch();
    Tree tree{root / "c", root / "c" / "SRC", root / "d"};
    std::filesystem::create_directories(tree.source);
    std::filesystem::create_directories(tree.driveD);
    for (const fuzz::TreeFile& file : files) fuzz::WriteHostFile(tree.source / file.name, file.contents);
    return tree;
}

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A file that a mode may rewrite: `may(name, before, after)` says whether the change is allowed.
using ChangeRule = std::function<bool(const std::string&, const fuzz::FileState&, const fuzz::FileState&)>;

void RunMode(const std::vector<fuzz::TreeFile>& files, const std::vector<std::string>& arguments, const ChangeRule& may)
{
    const Tree tree = LayTree(files);
    const fuzz::DirectoryState before = fuzz::SnapshotDirectory(tree.source);
    {
        auto run = fuzz::AttachRun({{'C', tree.driveC}, {'D', tree.driveD}}, tree.driveC);
        if (RunProgram(*run, arguments) != 0) fuzz::Violation("exit code not 0", arguments.front());
        PathString current;
        DosGetCurrentDirectory(run->dos, current);
        if (!(current == "C:\\")) fuzz::Violation("starting directory not restored", current.View());
    }
    const fuzz::DirectoryState after = fuzz::SnapshotDirectory(tree.source);
    for (const auto& [name, state] : before) {
        const auto found = after.find(name);
        if (found == after.end()) fuzz::Violation("a source file vanished", name);
        const bool same = found->second.contents == state.contents &&
                          found->second.modificationTime == state.modificationTime;
        if (!same && !may(name, state, found->second)) fuzz::Violation("a source file changed", name);
    }
    for (const auto& [name, state] : after)
        if (!before.contains(name) && !may(name, fuzz::FileState{}, state))
            fuzz::Violation("a file appeared in the source", name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A buffer of exactly the input's size, so that any read past its end is caught.
    const std::vector<std::uint8_t> input(data, data + size);
    const std::vector<fuzz::TreeFile> files = fuzz::CutTree(input);
    if (files.empty()) return 0;

    // Under /U only the fixed part of the show being copied may change, never its size or the
    // bytes after it, and no other file. Which host file DOS takes for the typed name (cut to 8.3,
    // any case, any extension) is the DOS layer's business, so any one show file may be the one.
    int changedShows = 0;
    RunMode(files, {"C:\\SRC\\" + files.front().name, "D:\\", "/S", "/U"},
            [&](const std::string&, const fuzz::FileState& was, const fuzz::FileState& now) {
                constexpr std::size_t fixedPart = 8192;
                static constexpr std::uint8_t showTag[] = {'S', 'H', 'O', 'W'};
                if (was.contents.size() < fixedPart || !std::equal(showTag, showTag + 4, was.contents.begin()))
                    return false;
                if (was.contents.size() != now.contents.size() || ++changedShows > 1) return false;
                return std::equal(was.contents.begin() + fixedPart, was.contents.end(),
                                  now.contents.begin() + fixedPart);
            });
    RunMode(files, {"VERIFY", "C:\\SRC", "/S"},
            [](const std::string&, const fuzz::FileState&, const fuzz::FileState&) { return false; });
    RunMode(files, {"CREATE", "C:\\SRC", "/S"},
            [](const std::string& name, const fuzz::FileState&, const fuzz::FileState&) {
                return Upper(name) == "NEWSHOW.SHW";
            });
    return 0;
}
