/*
 * Turns what a Win32 directory search returns into the entries DOS can see. Looking up one name
 * and listing a whole directory both run through one enumeration loop, which filters each record
 * and hands the survivors to a callback. They also share one preference between case twins, so
 * both pick the same host file for a DOS name. Results go into the caller's object, and the return
 * value is the host's error. Link targets are described separately, through an open handle.
 */
#include "dos/windows/HostListing.h"

#include <algorithm>

#include "dos/DosNames.h"
#include "dos/windows/HostHandle.h"
#include "dos/windows/HostPaths.h"
#include "dos/windows/HostText.h"

namespace reelpack::windows {

namespace {

std::optional<HostEntry> VisibleEntry(const WIN32_FIND_DATAW& found)
{
    // Each test that fails makes the entry invisible rather than an error, so one odd name doesn't
    // spoil a listing.
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") return std::nullopt;
    const std::optional<std::string> bytes = DosBytesOf(name);
    if (!bytes) return std::nullopt;
    std::optional<std::string> dosName = VisibleDosName(*bytes);
    if (!dosName) return std::nullopt;
    HostEntry entry;
    entry.dosName = std::move(*dosName);
    entry.hostName = name;
    entry.attributes = found.dwFileAttributes;
    entry.lastWrite = found.ftLastWriteTime;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined: high 1 and low 5
    // give 4294967301.
    entry.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    return entry;
}

// Of two entries with one DOS name, whether `candidate` stands for it rather than `current`.
bool Preferred(const HostEntry& candidate, const HostEntry& current)
{
    // Entries from VisibleEntry have passed DosBytesOf already, so the empty fallback isn't
    // reached for them.
    const std::string candidateBytes = DosBytesOf(candidate.hostName).value_or(std::string());
    const std::string currentBytes = DosBytesOf(current.hostName).value_or(std::string());
    const bool candidateUpper = candidateBytes == candidate.dosName;
    const bool currentUpper = currentBytes == current.dosName;
    // README.TXT beats Readme.txt as the exact DOS name; between Readme.txt and readme.txt the
    // first wins, R (52h) sorting before r (72h).
    if (candidateUpper != currentUpper) return candidateUpper;
    return candidateBytes < currentBytes;
}

// Every visible entry whose host name matches `pattern` (a name, or * for all).
template <typename Visit>
DWORD ForEachVisible(const std::wstring& directory, std::wstring_view pattern, Visit visit)
{
    WIN32_FIND_DATAW found{};
    const ListingHandle listing(FindFirstFileExW(JoinPath(directory, pattern).c_str(), FindExInfoBasic, &found,
                                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!listing.IsOpen()) {
        const DWORD hostError = GetLastError();
        // A directory with no entry of that name.
        return hostError == ERROR_FILE_NOT_FOUND || hostError == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : hostError;
    }
    // The opening call has already filled `found`, so the body runs before the next record is
    // fetched.
    do {
        if (std::optional<HostEntry> entry = VisibleEntry(found)) visit(std::move(*entry));
    } while (FindNextFileW(listing.Get(), &found));
    // Read before `listing` is destroyed, as closing it could change the last error. A failure
    // here can follow some visits.
    const DWORD ended = GetLastError();
    return ended == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : ended;
}

}  // namespace

DWORD FindHostEntry(const std::wstring& directory, std::string_view dosName, std::optional<HostEntry>& entry)
{
    entry.reset();
    // The host matches the name without regard to case (and may match an 8.3 alias too); only an
    // entry whose own name is the DOS name counts.
    return ForEachVisible(directory, HostNameOf(dosName), [&](HostEntry&& candidate) {
        if (candidate.dosName != dosName) return;
        // A case-sensitive directory can hold several twins; keeping the better one each time
        // makes the result independent of the host's order.
        if (!entry || Preferred(candidate, *entry)) entry = std::move(candidate);
    });
}

DWORD ListHostEntries(const std::wstring& directory, std::vector<HostEntry>& entries)
{
    entries.clear();
    const DWORD hostError = ForEachVisible(directory, L"*",
                                           [&](HostEntry&& entry) { entries.push_back(std::move(entry)); });
    if (hostError != ERROR_SUCCESS) {
        // Drops what was gathered before the failure, so a partial listing can't pass for a whole
        // one.
        entries.clear();
        return hostError;
    }
    // The second key matters: std::unique keeps the first of each run of equal names, so the
    // preferred twin must lead.
    std::stable_sort(entries.begin(), entries.end(), [](const HostEntry& a, const HostEntry& b) {
        if (a.dosName != b.dosName) return a.dosName < b.dosName;
        return Preferred(a, b);
    });
    // Case twins stand side by side, the one that stands for the name first.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const HostEntry& a, const HostEntry& b) { return a.dosName == b.dosName; }),
                  entries.end());
    return ERROR_SUCCESS;
}

bool DescribeHandle(HANDLE handle, HostEntry& entry)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return false;
    entry.attributes = info.dwFileAttributes;
    entry.lastWrite = info.ftLastWriteTime;
    entry.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return true;
}

DWORD FollowLink(const std::wstring& path, HostEntry& entry)
{
    // Without the open-reparse-point flag the host follows the link, and backup semantics let the
    // target be a directory.
    const HostHandle target(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.IsOpen()) return GetLastError();
    if (!DescribeHandle(target.Get(), entry)) return GetLastError();
    return ERROR_SUCCESS;
}

}  // namespace reelpack::windows
