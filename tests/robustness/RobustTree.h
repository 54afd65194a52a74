#pragma once

// The tree that the robustness tests run on: drive C is the folder "c" (the host's current
// directory) with an archive in C:\SHOWS, drive A is the folder "a" with the destination A:\OUT,
// which a test may make a tiny real file system. Runs go through the real binary, or in process
// when a fault must strike between two exact DOS operations.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/PackageFixtures.h"
#include "support/RunBinary.h"
#include "support/TempTree.h"

namespace reelpack::testing {

// Every archive file gets this time, so that a changed time stamp shows: 1 March 1994, 09:30 UTC.
inline constexpr std::int64_t ArchiveTime = 762514200LL * 1000000000LL;

Bytes PatternBytes(std::size_t size, std::uint8_t seed);
SlideSpec Slide(std::string_view name, std::uint8_t chartType = 0, std::string_view description = "");
Bytes ShowWith(std::vector<SlideSpec> slides, std::size_t trailing = 2048, std::string_view description = "Review");
Bytes ChartWith(std::string_view title, std::uint16_t chartType, std::vector<std::string> linkedFiles = {});

// Writes a file with the archive's time stamp.
void WriteArchiveFile(const std::filesystem::path& path, const Bytes& bytes);

// When `service` is called for the `occurrence`-th time (counting from 1) with a name that begins
// with `pathPrefix`, `action` runs, once, before the service does its work.
struct FaultPoint {
    std::string service;
    std::string pathPrefix;
    int occurrence = 1;
    std::function<void()> action;
};

struct InProcessResult {
    std::string out;
    int exitCode = -1;
    bool faultStruck = false;
};

// Runs the program in process with drives mapped as given and the host's current directory at
// `currentDirectory`, the fault armed.
InProcessResult RunInProcess(const std::map<char, std::filesystem::path>& drives,
                             const std::filesystem::path& currentDirectory, const std::vector<std::string>& arguments,
                             const FaultPoint& fault);

// The banner followed by these lines, each ended in CR LF.
std::string Printed(const std::vector<std::string>& lines);

// Fails the test unless every entry of `after` equals `before`; under /U the show file `show`
// (relative name) may differ in its first 8192 bytes and its time, when `showMayChange` is set.
void ExpectUnchanged(const TreeSnapshot& before, const TreeSnapshot& after, const std::string& show = "",
                     bool showMayChange = false);

}  // namespace reelpack::testing
