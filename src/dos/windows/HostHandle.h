#pragma once

// A Win32 handle owned by one object, closed when that object goes.

#include <windows.h>

#include <utility>

namespace reelpack::windows {

class HostHandle {
public:
    HostHandle() = default;
    explicit HostHandle(HANDLE handle) : handle_(handle) {}
    HostHandle(HostHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    HostHandle& operator=(HostHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    HostHandle(const HostHandle&) = delete;
    HostHandle& operator=(const HostHandle&) = delete;
    ~HostHandle() { Reset(); }

    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

    // Closes now and says how: 0, or the host's error. The handle is gone either way.
    DWORD Close()
    {
        if (!IsOpen()) return 0;
        const BOOL closed = CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        return closed ? 0 : GetLastError();
    }

    void Reset() { static_cast<void>(Close()); }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A directory listing in progress, ended when this object goes.
class ListingHandle {
public:
    explicit ListingHandle(HANDLE handle) : handle_(handle) {}
    ListingHandle(const ListingHandle&) = delete;
    ListingHandle& operator=(const ListingHandle&) = delete;
    ~ListingHandle()
    {
        if (IsOpen()) FindClose(handle_);
    }

    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

}  // namespace reelpack::windows
