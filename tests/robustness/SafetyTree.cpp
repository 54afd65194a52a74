/*
 * Builds the small archive and drive layout that the safety tests run on, then checks what a run
 * left behind. A test writes the archive, describes a run with the invocation built here, and
 * compares its output and destination with the expected lines and source files. Copies are
 * compared through the block reader, while leftover temporary files are found by their name
 * prefix.
 */
#include "SafetyTree.h"

#include <fstream>
#include <set>
#include <stdexcept>
#include <system_error>

namespace reelpack::testing {

namespace fs = std::filesystem;

fs::path SafetyDrives::OutOnScratchDrive(int kilobytes)
{
    // Mounting comes before the folder is made, since a mount over drive A would hide an OUT
    // created earlier.
    scratch_ = ScratchFileSystem::Mount(driveA, kilobytes);
    return tree.Dir("a/OUT");
}

std::vector<std::string> WriteSmallArchive(const fs::path& source, std::size_t bigSize)
{
    WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("ONE.PIC"), Slide("MAP.CHT", 4), Slide("BIG.PIC")}));
    WriteArchiveFile(source / "ONE.PIC", PatternBytes(1000, 1));
    WriteArchiveFile(source / "MAP.CHT", ChartWith("Offices", 4, {"SYM.SYM"}));
    WriteArchiveFile(source / "SYM.SYM", PatternBytes(1500, 2));
    WriteArchiveFile(source / "BIG.PIC", PatternBytes(bigSize, 3));
    // Not the order of writing above: the linked SYM.SYM precedes its chart, and the show comes
    // last.
    return {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC", "Q1.SHW"};
}

BinaryInvocation InvocationOn(const fs::path& driveC, const fs::path& driveA, std::vector<std::string> arguments)
{
    BinaryInvocation invocation;
    invocation.arguments = std::move(arguments);
    invocation.workingDirectory = driveC;
    invocation.drives = {{'C', driveC}, {'A', driveA}};
    invocation.timeoutSeconds = 20;
    return invocation;
}

std::vector<std::string> TemporaryFilesUnder(const fs::path& root)
{
    std::vector<std::string> found;
    std::error_code error;
    // With the error_code overloads a failing walk ends instead of throwing, and the names found
    // so far are returned.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename().string().starts_with(".reelpack-")) {
            found.push_back(it->path().lexically_relative(root).string());
        }
    }
    return found;
}

void ExpectWholeCopies(const fs::path& source, const fs::path& destination, const std::vector<std::string>& names)
{
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(destination)) present.insert(entry.path().filename().string());
    EXPECT_EQ(present, std::set<std::string>(names.begin(), names.end())) << destination;
    for (const std::string& name : names) {
        // A missing name has already failed the set comparison; reading it would throw and end the
        // test early.
        if (!present.contains(name)) continue;
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReadLargeFile(destination / name) == ReadLargeFile(source / name)) << "not a whole copy";
    }
}

Bytes ReadLargeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    constexpr std::size_t block = 1024 * 1024;
    Bytes bytes;
    std::size_t filled = 0;
    for (;;) {
        bytes.resize(filled + block);
        in.read(reinterpret_cast<char*>(bytes.data() + filled), block);
        const auto got = static_cast<std::size_t>(in.gcount());
        filled += got;
        // A short block marks the end. For 1500000 bytes the reads give 1048576 and 451424, and
        // the final resize trims the buffer from 2097152; a file of exactly one block needs a
        // second read, which gets 0.
        if (got < block) break;
    }
    bytes.resize(filled);
    return bytes;
}

std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string CopyingLine(const std::string& name, const std::string& destination)
{
    return "Copying " + name + " to " + destination + "\\" + name;
}

std::vector<std::string> CopyClosingLines(bool complete, const std::string& show)
{
    // Tests compare this text exactly, including the space before the second colon; empty strings
    // become blank lines.
    return {complete ? "This slide show was copied:" : "Not all files were copied from this slide show :", "",
            "      " + show, ""};
}

}  // namespace reelpack::testing
