/*
 * Reads the current directory and passes it to HostConfigFrom together with a look-up function for
 * environment variables, both giving UTF-8.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "dos/Dos.h"
#include "dos/host/DriveVariables.h"
#include "dos/windows/HostText.h"

namespace reelpack {

namespace {

// The host's strings are read in UTF-16 and kept in UTF-8, as the program's host paths are.
std::string HostCurrentDirectory()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return {};
        // On success the length leaves out the terminator, but for a buffer too small it counts
        // it: a 300-character path gives 301 first, then 300 in a buffer of 302.
        if (length < buffer.size()) return windows::Utf8FromWide(std::wstring_view(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

std::optional<std::string> EnvironmentVariable(const std::string& name)
{
    const std::wstring wideName = windows::WideFromUtf8(name);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // A variable set to nothing also gives length 0, and an error left from an earlier call
        // could make it look unset.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wideName.c_str(), buffer.data(),
                                                     static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (length < buffer.size()) return windows::Utf8FromWide(std::wstring_view(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

}  // namespace

HostConfig HostConfig::FromEnvironment() { return HostConfigFrom(HostCurrentDirectory(), EnvironmentVariable); }

}  // namespace reelpack
