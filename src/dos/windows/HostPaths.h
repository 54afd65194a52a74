#pragma once

// Host paths as Win32 takes them here: absolute, in the \\?\ form, so that no component is
// parsed as a device (CON, NUL, COM1 ...), trailing dots and blanks stay part of a name, and a
// path may be longer than MAX_PATH.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace reelpack::windows {

// The \\?\ form of a host path given in UTF-8, made absolute against the current directory:
// C:\Shows becomes \\?\C:\Shows, \\server\share\Shows becomes \\?\UNC\server\share\Shows.
std::wstring LongPathOf(std::string_view path);

// The path as a user writes it, without the \\?\ prefix, in UTF-8: for messages.
std::string ShownPath(std::wstring_view longPath);

std::wstring JoinPath(const std::wstring& directory, std::wstring_view name);

// Where an open handle really lies, every link and junction on its way resolved.
std::optional<std::wstring> FinalPathOf(HANDLE handle);

// True when `path` is `root` or lies beneath it. Windows compares names without regard to case.
bool LiesBeneath(std::wstring_view root, std::wstring_view path);

// The part of `path` below `root` (empty for the root itself), or nothing when it is not below.
std::optional<std::wstring> PathBelow(std::wstring_view root, std::wstring_view path);

}  // namespace reelpack::windows
