#pragma once

// A host file descriptor owned by one object, closed when that object goes.

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace reelpack::posix {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Reset(); }

    int Get() const { return descriptor_; }
    bool IsOpen() const { return descriptor_ >= 0; }

    // Closes now and says how: 0, or the host's error. The descriptor is gone either way.
    int Close()
    {
        if (descriptor_ < 0) return 0;
        const int result = ::close(std::exchange(descriptor_, -1));
        return result == 0 ? 0 : errno;
    }

    void Reset() { static_cast<void>(Close()); }

    // Gives the descriptor up to the caller, who closes it.
    int Release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_ = -1;
};

// Repeats a host call that a signal interrupted, as every blocking call here must.
template <typename Call>
auto RetryAfterSignal(Call call)
{
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

}  // namespace reelpack::posix
