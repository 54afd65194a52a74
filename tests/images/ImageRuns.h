#pragma once

// The end-to-end runs of the real binary with drives on disk images and on host directories: the
// shows they copy, the images they run on (made by mkfs.fat, filled by mcopy) and the judges of what
// a run leaves (mcopy and mdir read it back, fsck.fat -n checks it).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fat/FatImages.h"
#include "support/PackageFixtures.h"
#include "support/RunBinary.h"
#include "support/TempTree.h"

namespace reelpack::testing::images {

namespace fs = std::filesystem;
using fatimages::ImageKind;
using fatimages::TestImage;

struct NamedFile {
    std::string name;  // its DOS name
    Bytes bytes;
};
using FileSet = std::vector<NamedFile>;

// A show and every file it needs, in the order copy mode copies them: for each chart slide its
// linked files and then the chart, a picture slide's picture, and the show file last. Every chart
// is of type 4 and links `links` files of its own; every file's bytes are its own (`seed`).
FileSet ShowWithCharts(std::string_view showName, int charts, int links, std::uint8_t seed,
                       std::size_t largestLink = 20000);
// The same names with other bytes: an older version of every file.
FileSet OtherVersions(const FileSet& files, std::uint8_t seed);
// Chart files alone, for create mode, with their titles.
FileSet Charts(const std::vector<std::string>& names);

// Writes the files into a host directory (created when missing), in the order given.
void WriteFiles(const FileSet& files, const fs::path& directory);
// Copies the files onto the image with one mcopy, in the order given: the directory's own order.
void PutFiles(const TempTree& tree, const TestImage& image, const FileSet& files, std::string_view directory = "");

// Expects every file on the image (`directory` on it) to read back, by mcopy, as its bytes.
void ExpectFilesOnImage(const TempTree& tree, const TestImage& image, const FileSet& files,
                        std::string_view directory = "");
void ExpectFilesInDirectory(const FileSet& files, const fs::path& directory);
// fsck.fat -n finds nothing at all.
void ExpectClean(const TempTree& tree, const TestImage& image);

// Runs the binary from `workingDirectory` with the drives given (images and directories alike).
BinaryResult RunWithDrives(const std::vector<std::string>& arguments, const std::map<char, fs::path>& drives,
                           const fs::path& workingDirectory,
                           const std::map<std::string, std::string>& environment = {});

// The whole output of a DOS-form run: the banner, then these lines, then those of `closing`.
std::string Expected(const std::vector<std::string>& lines, const std::vector<std::string>& closing = {});

// The closing lines of copy mode for the show, complete or not.
enum class Completeness : std::uint8_t { Complete, Incomplete };
std::vector<std::string> ClosingLines(const std::string& showName, Completeness completeness);

}  // namespace reelpack::testing::images
