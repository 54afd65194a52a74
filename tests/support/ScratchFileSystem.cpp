#include "support/ScratchFileSystem.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace reelpack::testing {

std::unique_ptr<ScratchFileSystem> ScratchFileSystem::Mount(const std::filesystem::path& mountPoint, int kilobytes,
                                                            std::string* whyNot)
{
    if (geteuid() != 0) {
        if (whyNot != nullptr) *whyNot = "not running as root";
        return nullptr;
    }
    std::error_code error;
    std::filesystem::create_directories(mountPoint, error);
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    if (mount("reelpack-test", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        if (whyNot != nullptr) *whyNot = std::string("mount failed: ") + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<ScratchFileSystem>(new ScratchFileSystem(mountPoint));
}

ScratchFileSystem::~ScratchFileSystem() { Unmount(); }

bool ScratchFileSystem::RemountReadOnly()
{
    return mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool ScratchFileSystem::RemountReadWrite()
{
    return mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT, nullptr) == 0;
}

void ScratchFileSystem::Unmount()
{
    if (!mounted_) return;
    if (umount2(mountPoint_.c_str(), 0) != 0) umount2(mountPoint_.c_str(), MNT_DETACH);
    mounted_ = false;
}

}  // namespace reelpack::testing
