#pragma once

// Which version of a file a handle met: the file itself (its volume's serial number and its index
// there) with its size and time of last write. Another program's save, whether it writes the file
// where it stands or renames a new one over its name, gives another version.

#include <windows.h>

#include <cstdint>

namespace reelpack::windows {

struct FileVersion {
    DWORD volume = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    FILETIME lastWrite{};
};

inline FileVersion VersionOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    FileVersion version;
    version.volume = info.dwVolumeSerialNumber;
    version.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    version.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    version.lastWrite = info.ftLastWriteTime;
    return version;
}

inline bool SameVersion(const FileVersion& one, const FileVersion& other)
{
    return one.volume == other.volume && one.index == other.index && one.size == other.size &&
           CompareFileTime(&one.lastWrite, &other.lastWrite) == 0;
}

}  // namespace reelpack::windows
