#pragma once

// How the whole-run target cuts a small tree of package files out of one input, and how the seed
// tool joins files into such an input. The input is a list of files, each one a marker line, the
// host name, a line feed and the contents: "\n@@FILE@@" NAME "\n" CONTENTS. Bytes before the first
// marker are ignored. The first file is the show that copy mode is asked to copy.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace reelpack::fuzz {

inline constexpr std::string_view fileMarker = "\n@@FILE@@";
inline constexpr std::size_t maxTreeFiles = 12;
inline constexpr std::size_t maxHostNameLength = 16;

struct TreeFile {
    std::string name;
    std::vector<std::uint8_t> contents;
};

// Files with names the host cannot hold (empty, ".", "..", a slash or a NUL) or that repeat an
// earlier name are left out, and so is everything after the first maxTreeFiles files.
std::vector<TreeFile> CutTree(std::span<const std::uint8_t> input);
std::vector<std::uint8_t> JoinTree(const std::vector<TreeFile>& files);

}  // namespace reelpack::fuzz
