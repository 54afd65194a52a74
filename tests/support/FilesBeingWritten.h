#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#endif

namespace reelpack::testing {

// The file a handle is writing, as a path the test can read: a new or replaced file is written as
// an unnamed file of its directory (reached through the descriptor that holds it) or under a
// temporary name beside its own, and appears under its name only when it is closed. Empty when
// the directory holds no such file.
inline std::filesystem::path FileBeingWritten(const std::filesystem::path& directory)
{
    std::filesystem::path found;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().filename().string().starts_with(".reelpack-")) found = entry.path();
    }
#ifndef _WIN32
    if (!found.empty()) return found;
    // The host names an unnamed file by its directory, '#', its inode number and " (deleted)".
    const std::string prefix = std::filesystem::weakly_canonical(directory).string() + "/#";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        const std::string text = error ? std::string() : target.string();
        if (text.starts_with(prefix) && text.ends_with(" (deleted)")) found = entry.path();
    }
#endif
    return found;
}

#ifndef _WIN32
// Whether a run writes its files in `directory` as unnamed files: the file system offers them and
// the run is not told to write under temporary names (REELPACK_UNNAMED_FILES=0).
inline bool UnnamedFilesIn(const std::filesystem::path& directory)
{
    const char* setting = std::getenv("REELPACK_UNNAMED_FILES");
    if (setting != nullptr && std::string_view(setting) == "0") return false;
    const int probe = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (probe < 0) return false;
    close(probe);
    return true;
}
#endif

}  // namespace reelpack::testing
