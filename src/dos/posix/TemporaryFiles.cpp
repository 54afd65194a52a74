#include "dos/posix/TemporaryFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace reelpack::posix {

namespace {

// DOS's handle table has room for 15 files, so a run never has more temporary files than that.
constexpr std::size_t slotCount = 16;
constexpr std::size_t longestName = 63;

struct Slot {
    // -1 while the slot is free. The name is written before the descriptor is published, and the
    // descriptor is withdrawn before the name is reused, so a handler never reads a name half made.
    std::atomic<int> directory{-1};
    std::array<char, longestName + 1> name{};
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots without a lock");

std::array<Slot, slotCount> slots;

}  // namespace

std::optional<std::size_t> RememberTemporaryFile(int directory, std::string_view name)
{
    if (directory < 0 || name.size() > longestName) return std::nullopt;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        if (slot.directory.load(std::memory_order_acquire) >= 0) continue;
        std::memcpy(slot.name.data(), name.data(), name.size());
        slot.name[name.size()] = '\0';
        slot.directory.store(directory, std::memory_order_release);
        return i;
    }
    return std::nullopt;
}

void ForgetTemporaryFile(std::size_t slot)
{
    if (slot < slots.size()) slots[slot].directory.store(-1, std::memory_order_release);
}

void RemoveTemporaryFilesNow() noexcept
{
    for (Slot& slot : slots) {
        const int directory = slot.directory.load(std::memory_order_acquire);
        if (directory >= 0) unlinkat(directory, slot.name.data(), 0);
    }
}

}  // namespace reelpack::posix
