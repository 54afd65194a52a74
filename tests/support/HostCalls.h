#pragma once

// The few host calls that tests make to stage a case, in one form for every host: the
// environment, whether the tests run as root, and special files.

#include <filesystem>
#include <string>

namespace reelpack::testing {

void PutEnvironment(const std::string& name, const std::string& value);
void RemoveFromEnvironment(const std::string& name);

// True where the tests may switch to another user and mount file systems (root on POSIX; never on
// Windows).
bool RunningAsRoot();

// Makes a FIFO (named pipe) at `path`; false where the host has none in its directories (Windows).
bool MakeFifo(const std::filesystem::path& path);

}  // namespace reelpack::testing
