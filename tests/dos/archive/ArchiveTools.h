#pragma once

// Archives made at test time by the field's own tools (zip, lha, 7zz, gcab, bsdtar, genisoimage)
// from files the test wrote, and the archive disk read straight through its Disk interface.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/Disk.h"
#include "support/TempTree.h"

namespace reelpack::testing::archives {

namespace fs = std::filesystem;

enum class ArchiveKind : std::uint8_t { Zip, Lha, SevenZip, Cab, Tar, TarGzip, TarXz, Iso };

std::string KindName(ArchiveKind kind);
std::vector<ArchiveKind> EveryKind();

// True when the tool that makes this kind is installed.
bool ToolFor(ArchiveKind kind);

// Packs the members (paths relative to `from`, in this order; an ISO takes the whole of `from`,
// in its own sorted order) into `archive` with the kind's tool; the tool's output when it failed.
std::optional<std::string> Pack(ArchiveKind kind, const fs::path& from, const std::vector<std::string>& members,
                                const fs::path& archive, const std::vector<std::string>& options = {});

// Runs a shell command; its exit code, and its output in `output`.
int RunShell(const std::string& command, std::string& output);

#define REELPACK_NEED_ARCHIVE_TOOL(kind)                                                                               \
    do {                                                                                                               \
        if (!::reelpack::testing::archives::ToolFor(kind))                                                             \
            GTEST_SKIP() << "no tool for " << ::reelpack::testing::archives::KindName(kind);                           \
    } while (false)

// The disk of an archive, as a drive letter maps it.
struct MountedDisk {
    DosStatus status = DosOk;
    std::unique_ptr<Disk> disk;
};
MountedDisk Mount(const fs::path& archive);

// The names of a directory of the disk, in the disk's search order ("." and ".." included).
std::vector<std::string> Listing(Disk& disk, const DirectoryNames& directory);

// Reads the whole file in pieces of `piece` bytes: its status, and the bytes read before it.
DosStatus ReadWhole(DiskFile& file, Bytes& bytes, std::size_t piece = 4096);

}  // namespace reelpack::testing::archives
