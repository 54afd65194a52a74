#pragma once

// Texts between the program and Win32. The program's host paths (HostConfig, the host forms'
// paths) are UTF-8, as std::filesystem gives them on this host; Win32 takes UTF-16. DOS names are
// bytes, and on this host a byte from 80h up is the character of code page 437 that DOS showed
// for it, so a name is visible to DOS only when every character of it has such a byte.

#include <optional>
#include <string>
#include <string_view>

namespace reelpack::windows {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The DOS bytes of a host name, or nothing when a character of it has no byte in code page 437
// (or is a control character, which no DOS name holds).
std::optional<std::string> DosBytesOf(std::wstring_view hostName);

// The host characters of DOS bytes: the name under which DOS's name is created.
std::wstring HostNameOf(std::string_view dosBytes);

}  // namespace reelpack::windows
