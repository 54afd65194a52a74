#pragma once

// What the tests of a run's safety share: a small archive in C:\SHOWS, the binary run on drives
// C ("c", the host's current directory) and A ("a"), and the checks that a destination holds only
// whole copies and that no temporary file stayed behind.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RobustTree.h"
#include "support/ScratchFileSystem.h"

namespace reelpack::testing {

// The drives of a safety test: C ("c", the host's current directory) with the archive folder
// C:\SHOWS, and A ("a").
class SafetyDrives {
public:
    // Makes drive A a tmpfs of `kilobytes` where one can be mounted, and returns A:\OUT on it.
    // Tests that run many copies use it: a tmpfs's flush before the closing lines costs nothing,
    // where that of a shared disk would cost more than everything else.
    std::filesystem::path OutOnScratchDrive(int kilobytes);

    TempTree tree;
    std::filesystem::path driveC = tree.Dir("c");
    std::filesystem::path source = tree.Dir("c/SHOWS");
    std::filesystem::path driveA = tree.Dir("a");

private:
    std::unique_ptr<ScratchFileSystem> scratch_;
};

// Q1.SHW shows ONE.PIC, the map chart MAP.CHT that links SYM.SYM, and BIG.PIC (`bigSize` bytes):
// everything a copy of Q1 writes, in the order it writes it.
std::vector<std::string> WriteSmallArchive(const std::filesystem::path& source, std::size_t bigSize = 40000);

// The binary on drive C (`driveC`, also the host's current directory) and drive A (`driveA`).
BinaryInvocation InvocationOn(const std::filesystem::path& driveC, const std::filesystem::path& driveA,
                              std::vector<std::string> arguments);

// Entries below `root` (relative paths) whose names are the run's temporary names.
std::vector<std::string> TemporaryFilesUnder(const std::filesystem::path& root);

// Fails unless `destination` holds exactly the files `names`, each equal to the file of that name
// in `source`, byte for byte.
void ExpectWholeCopies(const std::filesystem::path& source, const std::filesystem::path& destination,
                       const std::vector<std::string>& names);

// The bytes of a file, read in large blocks: the checks of many large copies stay quick in a
// build without optimisation.
Bytes ReadLargeFile(const std::filesystem::path& path);

std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& second);

// "Copying NAME to DESTINATION\NAME", as /S announces each file.
std::string CopyingLine(const std::string& name, const std::string& destination = "A:\\OUT");

// The closing lines of a copy of `show`, complete or not.
std::vector<std::string> CopyClosingLines(bool complete, const std::string& show = "Q1.SHW");

}  // namespace reelpack::testing
