#include "dos/windows/TemporaryFiles.h"

#include <windows.h>

#include <array>
#include <mutex>

namespace reelpack::windows {

namespace {

// DOS's handle table has room for 15 files, so a run never has more temporary files than that.
constexpr std::size_t slotCount = 16;

struct Registry {
    std::mutex lock;
    std::array<std::optional<std::wstring>, slotCount> paths;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

std::optional<std::size_t> RememberTemporaryFile(const std::wstring& path)
{
    Registry& registry = TheRegistry();
    const std::lock_guard held(registry.lock);
    for (std::size_t i = 0; i < registry.paths.size(); ++i) {
        if (registry.paths[i]) continue;
        registry.paths[i] = path;
        return i;
    }
    return std::nullopt;
}

void ForgetTemporaryFile(std::size_t slot)
{
    Registry& registry = TheRegistry();
    const std::lock_guard held(registry.lock);
    if (slot < registry.paths.size()) registry.paths[slot].reset();
}

unsigned long CommitTemporaryFile(std::size_t slot, const std::wstring& from, const std::wstring& name)
{
    Registry& registry = TheRegistry();
    const std::lock_guard held(registry.lock);
    if (slot >= registry.paths.size() || !registry.paths[slot]) return ERROR_INVALID_HANDLE;
    if (!MoveFileExW(from.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) return GetLastError();
    registry.paths[slot].reset();
    return ERROR_SUCCESS;
}

void RemoveTemporaryFilesAndEnd(unsigned exitCode)
{
    Registry& registry = TheRegistry();
    registry.lock.lock();
    // The run's own handles are open with every sharing mode, so each file can be removed while
    // they are; it goes when the process ends and its handles close. The lock is never given back:
    // no commit may follow.
    for (const std::optional<std::wstring>& path : registry.paths) {
        if (path) DeleteFileW(path->c_str());
    }
    TerminateProcess(GetCurrentProcess(), exitCode);
    ExitProcess(exitCode);
}

}  // namespace reelpack::windows
