/*
 * Builds, compares and shows host paths in the long form. Paths typed by a user are made absolute
 * and prefixed, while paths read from open handles come from the host with the prefix on. Both
 * lose trailing separators, so the test for lying below a root can compare them as plain text,
 * ignoring case.
 */
#include "dos/windows/HostPaths.h"

#include <vector>

#include "dos/windows/HostText.h"

namespace reelpack::windows {

namespace {

constexpr std::wstring_view longPrefix = L"\\\\?\\";
constexpr std::wstring_view longUncPrefix = L"\\\\?\\UNC\\";

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size()) return false;
    // An empty view may hold a null pointer, so it is answered without the host call.
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring WithoutTrailingSeparators(std::wstring path)
{
    // A drive's own root keeps its separator: C:\ is the root, C: the drive's current directory.
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') &&
           !(path.size() >= 2 && path[path.size() - 2] == L':')) {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::wstring LongPathOf(std::string_view path)
{
    std::wstring wide = WideFromUtf8(path);
    // A prefixed path skips the host's parsing, so . and .. in it stay as they are.
    if (wide.starts_with(longPrefix)) return WithoutTrailingSeparators(wide);
    std::vector<wchar_t> full(wide.size() + MAX_PATH);
    for (;;) {
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return longPrefix.data() + wide;
        // On success the length leaves out the terminating null; when the buffer is too small it
        // is the size needed, null included. Hence less than, not equal, means it fitted.
        if (length < full.size()) {
            wide.assign(full.data(), length);
            break;
        }
        full.resize(length + 1);
    }
    wide = WithoutTrailingSeparators(wide);
    if (wide.starts_with(L"\\\\")) return std::wstring(longUncPrefix) + wide.substr(2);
    return std::wstring(longPrefix) + wide;
}

std::string ShownPath(std::wstring_view longPath)
{
    // Tested first because it begins with the shorter prefix too, which would leave
    // UNC\server\share.
    if (longPath.starts_with(longUncPrefix)) return "\\\\" + Utf8FromWide(longPath.substr(longUncPrefix.size()));
    if (longPath.starts_with(longPrefix)) return Utf8FromWide(longPath.substr(longPrefix.size()));
    return Utf8FromWide(longPath);
}

std::wstring JoinPath(const std::wstring& directory, std::wstring_view name)
{
    std::wstring joined = directory;
    // A drive root already ends in a separator, and the long form doesn't fold a doubled one.
    if (joined.empty() || joined.back() != L'\\') joined += L'\\';
    joined += name;
    return joined;
}

std::optional<std::wstring> FinalPathOf(HANDLE handle)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) return WithoutTrailingSeparators(std::wstring(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

std::optional<std::wstring> PathBelow(std::wstring_view root, std::wstring_view path)
{
    if (SameIgnoringCase(root, path)) return std::wstring();
    // The count of characters up to and including the separator: 12 + 1 for \\?\C:\Shows, but just
    // 7 for \\?\C:\, which ends in its own.
    const std::size_t prefix = !root.empty() && root.back() == L'\\' ? root.size() : root.size() + 1;
    if (path.size() <= prefix || !SameIgnoringCase(root, path.substr(0, root.size()))) return std::nullopt;
    // Keeps \\?\C:\Shows2\A from counting as below \\?\C:\Shows: the character after the root is
    // 2, not a separator.
    if (path[prefix - 1] != L'\\') return std::nullopt;
    return std::wstring(path.substr(prefix));
}

bool LiesBeneath(std::wstring_view root, std::wstring_view path) { return PathBelow(root, path).has_value(); }

}  // namespace reelpack::windows
