#include "support/TempTree.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace reelpack::testing {

namespace fs = std::filesystem;

namespace {

// What each host does its own way: a fresh private directory, and what an entry is.
fs::path MakeTemporaryDirectory();
bool DescribeEntry(const fs::path& path, EntryState& state);

}  // namespace

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

TempTree::TempTree() : root_(MakeTemporaryDirectory()) {}

TempTree::~TempTree()
{
    std::error_code error;
    // Give back write and search permission everywhere so that removal cannot fail halfway.
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_symlink()) continue;
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root_, error);
}

fs::path TempTree::Dir(std::string_view relative) const
{
    fs::path path = root_ / relative;
    fs::create_directories(path);
    return path;
}

fs::path TempTree::Write(std::string_view relative, const Bytes& bytes) const
{
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, bytes);
    return path;
}

fs::path TempTree::Write(std::string_view relative, std::string_view text) const
{
    return Write(relative, BytesOf(text));
}

Bytes ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void MakeReadOnly(const fs::path& path)
{
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

TreeSnapshot SnapshotTree(const fs::path& root)
{
    TreeSnapshot snapshot;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        EntryState state;
        if (!DescribeEntry(it->path(), state)) continue;
        // Lexically: fs::relative resolves links, and a looping link would make it throw.
        // Keyed by the generic form (/ between names), as the tests name entries on every host.
        snapshot[it->path().lexically_relative(root).generic_string()] = std::move(state);
    }
    return snapshot;
}

std::string DescribeDifferences(const TreeSnapshot& before, const TreeSnapshot& after)
{
    std::string description;
    for (const auto& [name, state] : before) {
        auto found = after.find(name);
        if (found == after.end()) {
            description += "removed: " + name + "\n";
        } else if (!(found->second == state)) {
            description += "changed: " + name + "\n";
        }
    }
    for (const auto& [name, state] : after) {
        if (before.find(name) == before.end()) description += "added: " + name + "\n";
    }
    return description;
}

}  // namespace reelpack::testing

// The host's own half: the POSIX calls, or Win32's.
#ifdef _WIN32
#include "support/windows/TempTree.inc"
#else
#include "support/posix/TempTree.inc"
#endif
