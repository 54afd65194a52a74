#include "support/TempTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace reelpack::testing {

namespace fs = std::filesystem;

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

TempTree::TempTree()
{
    std::string pattern = (fs::temp_directory_path() / "reelpack-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
}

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

bool Exists(const fs::path& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

void MakeReadOnly(const fs::path& path)
{
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

void SetModificationTime(const fs::path& path, std::int64_t nanoseconds)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    times[1].tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("cannot set the time of " + path.string());
    }
}

std::int64_t ModificationTime(const fs::path& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

TreeSnapshot SnapshotTree(const fs::path& root)
{
    TreeSnapshot snapshot;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        struct stat info {};
        if (lstat(it->path().c_str(), &info) != 0) continue;
        EntryState state;
        state.mode = info.st_mode & 07777u;
        state.modificationTime = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        if (S_ISLNK(info.st_mode)) {
            state.kind = 'l';
            state.linkTarget = fs::read_symlink(it->path(), error).string();
        } else if (S_ISDIR(info.st_mode)) {
            state.kind = 'd';
            // A directory's time changes with its entries, which the entries themselves show.
            state.modificationTime = 0;
        } else if (S_ISREG(info.st_mode)) {
            state.kind = 'f';
            if ((info.st_mode & S_IRUSR) != 0 || geteuid() == 0) state.contents = ReadFileBytes(it->path());
        } else {
            state.kind = 'o';
        }
        // Lexically: fs::relative resolves links, and a looping link would make it throw.
        snapshot[it->path().lexically_relative(root).string()] = std::move(state);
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
