#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace reelpack::testing {

// A real, tiny tmpfs for tests of real faults: it fills up, it can be remounted read-only, and it
// can be taken away. Only root can mount; where mounting is not possible, Mount returns null and
// the test skips itself. The file system is always unmounted when the object goes.
class ScratchFileSystem {
public:
    // Mounts a tmpfs of `kilobytes` at `mountPoint` (created when missing).
    static std::unique_ptr<ScratchFileSystem> Mount(const std::filesystem::path& mountPoint, int kilobytes,
                                                    std::string* whyNot = nullptr);
    ~ScratchFileSystem();
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    const std::filesystem::path& MountPoint() const { return mountPoint_; }
    bool RemountReadOnly();
    bool RemountReadWrite();
    // Unmounts now (the mount point stays, empty); the destructor then does nothing.
    void Unmount();

private:
    explicit ScratchFileSystem(std::filesystem::path mountPoint) : mountPoint_(std::move(mountPoint)) {}
    std::filesystem::path mountPoint_;
    bool mounted_ = true;
};

// Skips the current test unless a tmpfs can be mounted; use as
//   REELPACK_MOUNT_OR_SKIP(scratch, tree.Path("floppy"), 16);
#define REELPACK_MOUNT_OR_SKIP(variable, mountPoint, kilobytes)                                                        \
    std::string variable##WhyNot;                                                                                      \
    auto variable = ::reelpack::testing::ScratchFileSystem::Mount(mountPoint, kilobytes, &variable##WhyNot);           \
    if (!variable) GTEST_SKIP() << "needs a real tmpfs: " << variable##WhyNot

}  // namespace reelpack::testing
