#pragma once

// The package layer's tests run on real files: a temporary directory becomes drive C:, its root
// the current directory, and every file is made by the fixture writer.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dos/Dos.h"
#include "prodfile/PackageFile.h"
#include "support/PackageFixtures.h"
#include "support/TempTree.h"

namespace reelpack::testing {

class DosOnTempTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostConfig config;
        config.driveRoots[2] = tree.Root().string();
        config.hostCurrentDirectory = tree.Root().string();
        std::string error;
        ASSERT_TRUE(DosAttachHost(dos, config, error)) << error;
    }

    // Writes `bytes` as `name` in the current directory and opens it through `fileBlock`.
    void WriteAndOpen(std::string_view name, const Bytes& bytes, FileBlock& fileBlock, std::uint8_t mode = DosOpenRead)
    {
        tree.Write(name, bytes);
        ASSERT_TRUE(OpenPackageFile(dos, PathString(name), fileBlock, mode)) << "status " << fileBlock.status;
    }

    // A closed handle is no longer known to DOS, so closing it again is refused with 6. A file that
    // was still open is closed by the probe.
    bool IsClosed(const FileBlock& fileBlock)
    {
        return DosClose(dos, fileBlock.transfer.handle) == DosErrorInvalidHandle;
    }

    TempTree tree;
    DosServices dos;
};

}  // namespace reelpack::testing
