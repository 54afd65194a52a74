#pragma once

// What every fuzz target shares: a scratch directory of the process, emptied before each input so
// that no input sees what an earlier one left; a run attached to drives mapped into it; and the
// snapshots that tell whether a run changed a file it must leave alone.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run/Run.h"

namespace reelpack::fuzz {

using Bytes = std::vector<std::uint8_t>;

// The process's scratch directory (on a memory file system where there is one), made on first use
// and removed at exit.
const std::filesystem::path& ScratchRoot();
// Empties the scratch directory and returns it.
const std::filesystem::path& FreshScratch();

void WriteHostFile(const std::filesystem::path& path, const Bytes& bytes);

// A fresh run with drive letters mapped onto host directories; aborts when the set-up is refused,
// since every target maps only directories it has just made.
std::unique_ptr<Run> AttachRun(const std::map<char, std::filesystem::path>& drives,
                               const std::filesystem::path& hostCurrentDirectory);

// Contents and modification time of every file directly in a directory, by host name.
struct FileState {
    Bytes contents;
    std::int64_t modificationTime = 0;
    bool isDirectory = false;
};
using DirectoryState = std::map<std::string, FileState>;
DirectoryState SnapshotDirectory(const std::filesystem::path& directory);

// Reports a broken promise of the program and stops the process, which libFuzzer records as a
// finding with the input that caused it.
[[noreturn]] void Violation(std::string_view what, std::string_view detail = {});

}  // namespace reelpack::fuzz
