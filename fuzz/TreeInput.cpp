/*
 * Turns one flat fuzz input into a list of named files and back. CutTree scans from marker to
 * marker and drops what it cannot use instead of rejecting the input, so mutated bytes still give
 * a tree; JoinTree writes the same format without checking anything.
 */
#include "TreeInput.h"

#include <algorithm>

namespace reelpack::fuzz {

namespace {

bool IsHostableName(std::string_view name)
{
    // A slash would lead out of the source directory and a NUL would end the host path early; a
    // backslash is allowed.
    if (name.empty() || name == "." || name == ".." || name.size() > maxHostNameLength) return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

std::vector<TreeFile> CutTree(std::span<const std::uint8_t> input)
{
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    std::vector<TreeFile> files;
    std::size_t marker = text.find(fileMarker);
    while (marker != std::string_view::npos && files.size() < maxTreeFiles) {
        const std::size_t nameStart = marker + fileMarker.size();
        const std::size_t nameEnd = text.find('\n', nameStart);
        // A marker whose name has no line feed ends the scan, and the files found so far are kept.
        if (nameEnd == std::string_view::npos) break;
        // The search starts on the name's line feed, not after it, since a marker begins with one.
        // In "\n@@FILE@@A\n@@FILE@@B\n" the name A ends at 10 and the next marker is also at 10,
        // so A is empty.
        const std::size_t next = text.find(fileMarker, nameEnd);
        const std::size_t contentsEnd = next == std::string_view::npos ? text.size() : next;
        const std::string_view name = text.substr(nameStart, nameEnd - nameStart);
        const bool repeated = std::any_of(files.begin(), files.end(),
                                          [&](const TreeFile& f) { return f.name == name; });
        if (IsHostableName(name) && !repeated) {
            TreeFile file;
            file.name = std::string(name);
            // The line feed that ends the name may also open the next marker: then the file is empty.
            const std::size_t contentsStart = std::min(nameEnd + 1, contentsEnd);
            file.contents.assign(input.begin() + static_cast<std::ptrdiff_t>(contentsStart),
                                 input.begin() + static_cast<std::ptrdiff_t>(contentsEnd));
            files.push_back(std::move(file));
        }
        marker = next;
    }
    return files;
}

// CutTree returns the same list only if there are at most twelve files, the names are distinct and
// acceptable, and no contents hold a marker or begin with "@@FILE@@".
std::vector<std::uint8_t> JoinTree(const std::vector<TreeFile>& files)
{
    std::vector<std::uint8_t> input;
    for (const TreeFile& file : files) {
        input.insert(input.end(), fileMarker.begin(), fileMarker.end());
        input.insert(input.end(), file.name.begin(), file.name.end());
        input.push_back('\n');
        input.insert(input.end(), file.contents.begin(), file.contents.end());
    }
    return input;
}

}  // namespace reelpack::fuzz
