#pragma once

// A fresh DOS layer attached to drives mapped onto the subfolders of a temporary tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dos/Dos.h"
#include "dos/DosState.h"
#include "dos/posix/PosixDisk.h"
#include "support/FilesBeingWritten.h"
#include "support/HostDrives.h"
#include "support/TempTree.h"

namespace reelpack::testing {

// The name of a match. Read here rather than through FindBuffer::FoundName, whose copy into a
// PathString GCC 12 at -O2 takes for an overread (-Warray-bounds) in some inlining contexts.
inline std::string FoundNameOf(const FindBuffer& buffer)
{
    return std::string(textAt<12>(buffer.bytes, FindBuffer::nameOffset).View());
}

// How many times the host directory disks of the run read a host directory in full; for checks of
// their directory cache.
inline std::size_t DirectoryReadsOf(const DosServices& dos)
{
    std::size_t reads = 0;
    for (const DriveState& drive : dos.state->drives) {
        if (const auto* disk = dynamic_cast<const posix::PosixDisk*>(drive.disk.get())) reads += disk->DirectoryReads();
    }
    return reads;
}

class DosTest : public ::testing::Test {
protected:
    TempTree tree;
    DosServices dos;

    HostConfig ConfigFor(const std::map<char, std::filesystem::path>& drives,
                         const std::filesystem::path& hostCurrentDirectory) const
    {
        return HostConfigFor(drives, hostCurrentDirectory);
    }

    void Attach(const std::map<char, std::filesystem::path>& drives, const std::filesystem::path& hostCurrentDirectory)
    {
        std::string error;
        ASSERT_TRUE(DosAttachHost(dos, ConfigFor(drives, hostCurrentDirectory), error)) << error;
        DosInstallCriticalErrorHandler(dos);
    }

    // Drive C: on the tree's "c" folder, standing at its root.
    void AttachC() { Attach({{'C', tree.Dir("c")}}, tree.Dir("c")); }

    std::string CurrentDirectory()
    {
        PathString path;
        DosGetCurrentDirectory(dos, path);
        return path.Str();
    }

    std::string ReadWhole(std::uint16_t handle)
    {
        std::string contents;
        std::uint8_t chunk[512];
        for (;;) {
            TransferBlock block{handle, sizeof chunk, chunk, 0};
            const DosStatus status = DosRead(dos, block);
            contents.append(reinterpret_cast<const char*>(chunk), block.done);
            if (status != DosOk) break;
        }
        return contents;
    }

    // Opens, reads and closes a file; the open's status when it fails.
    DosStatus ReadFile(const std::string& name, std::string& contents)
    {
        std::uint16_t handle = 0;
        const DosStatus status = DosOpen(dos, PathString(name), DosOpenRead, handle);
        if (status != DosOk) return status;
        contents = ReadWhole(handle);
        EXPECT_EQ(DosClose(dos, handle), DosOk);
        return DosOk;
    }

    DosStatus WriteFile(const std::string& name, std::string_view contents)
    {
        std::uint16_t handle = 0;
        const DosStatus status = DosCreate(dos, PathString(name), handle);
        if (status != DosOk) return status;
        std::string bytes(contents);
        TransferBlock block{handle, static_cast<std::uint16_t>(bytes.size()),
                            reinterpret_cast<std::uint8_t*>(bytes.data()), 0};
        EXPECT_EQ(DosWrite(dos, block), DosOk);
        EXPECT_EQ(DosClose(dos, handle), DosOk);
        return DosOk;
    }

    // Every match of a search, in order, and the status that ended it.
    std::vector<std::string> FindAll(const std::string& pattern, DosStatus* endStatus = nullptr)
    {
        std::vector<std::string> names;
        FindBuffer buffer;
        DosStatus status = DosFindFirst(dos, PathString(pattern), buffer);
        while (status == DosOk) {
            names.push_back(FoundNameOf(buffer));
            status = DosFind(dos, false, PathString(), buffer);
        }
        if (endStatus != nullptr) *endStatus = status;
        return names;
    }
};

}  // namespace reelpack::testing
