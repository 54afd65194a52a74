#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace reelpack::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view text);

// A fresh temporary directory for one test, removed with everything in it (read-only files and
// directories included) when the test ends.
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Path(std::string_view relative) const { return root_ / relative; }

    // Creates the directory (and its parents) and returns its path.
    std::filesystem::path Dir(std::string_view relative) const;
    // Writes the file, creating its directory; returns its path.
    std::filesystem::path Write(std::string_view relative, const Bytes& bytes) const;
    std::filesystem::path Write(std::string_view relative, std::string_view text) const;

private:
    std::filesystem::path root_;
};

Bytes ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);
bool Exists(const std::filesystem::path& path);
void MakeReadOnly(const std::filesystem::path& path);
// Sets the modification time, in nanoseconds since the epoch.
void SetModificationTime(const std::filesystem::path& path, std::int64_t nanoseconds);
std::int64_t ModificationTime(const std::filesystem::path& path);

// Everything under a directory, for checks that a run changed nothing: for each entry (relative
// path) its kind, permission bits, modification time and, for files, contents.
struct EntryState {
    char kind = '?';  // 'f' file, 'd' directory, 'l' link, 'o' other
    unsigned mode = 0;
    std::int64_t modificationTime = 0;
    Bytes contents;
    std::string linkTarget;
    bool operator==(const EntryState&) const = default;
};
using TreeSnapshot = std::map<std::string, EntryState>;
TreeSnapshot SnapshotTree(const std::filesystem::path& root);
// Names of entries that differ between two snapshots, for a readable failure message.
std::string DescribeDifferences(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace reelpack::testing
