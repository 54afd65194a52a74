/*
 * Gives the fuzz targets their disk fixtures: one scratch directory for the process, host files
 * written into it, a Run attached to it, and snapshots to compare before and after. A target calls
 * FreshScratch, writes its files, then calls AttachRun; emptying the directory later would take
 * the files from under a live run. A fixture that cannot be written or attached ends in Violation,
 * which does not return.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "support/HostDrives.h"

namespace reelpack::fuzz {

namespace {

std::filesystem::path MakeScratchRoot()
{
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    // The error_code overload keeps a failed look at /dev/shm from throwing; if it is absent or
    // not writable, the system's temporary directory serves instead.
    if (!std::filesystem::is_directory(base, error) || access(base.c_str(), W_OK) != 0)
        base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "reelpack-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X's inside pattern itself, so the string must be writable and holds
    // the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) Violation("cannot make the scratch directory", pattern);
    return pattern;
}

struct ScratchHolder {
    std::filesystem::path root = MakeScratchRoot();
    ~ScratchHolder()
    {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
};

}  // namespace

const std::filesystem::path& ScratchRoot()
{
    // Destroyed at normal exit; std::abort runs no destructors, so after a Violation the directory
    // stays on disk.
    static const ScratchHolder holder;
    return holder.root;
}

const std::filesystem::path& FreshScratch()
{
    const std::filesystem::path& root = ScratchRoot();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        std::filesystem::remove_all(entry.path(), error);
        if (error) Violation("cannot empty the scratch directory", entry.path().string());
    }
    return root;
}

void WriteHostFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) Violation("cannot write a fixture file", path.string());
}

std::unique_ptr<Run> AttachRun(const std::map<char, std::filesystem::path>& drives,
                               const std::filesystem::path& hostCurrentDirectory)
{
    auto run = std::make_unique<Run>();
    std::string error;
    if (!DosAttachHost(run->dos, testing::HostConfigFor(drives, hostCurrentDirectory), error))
        Violation("the host set-up was refused", error);
    return run;
}

DirectoryState SnapshotDirectory(const std::filesystem::path& directory)
{
    DirectoryState state;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        FileState file;
        file.isDirectory = entry.is_directory(error);
        const auto time = std::filesystem::last_write_time(entry.path(), error);
        file.modificationTime = static_cast<std::int64_t>(time.time_since_epoch().count());
        // A subdirectory keeps its flag and time but empty contents, and nothing below it is
        // visited.
        if (!file.isDirectory) {
            std::ifstream in(entry.path(), std::ios::binary);
            file.contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        state[entry.path().filename().string()] = std::move(file);
    }
    return state;
}

void Violation(std::string_view what, std::string_view detail)
{
    // A string_view need not end in a NUL, so both texts are printed with explicit lengths.
    std::fprintf(stderr, "reelpack fuzz: %.*s%s%.*s\n", static_cast<int>(what.size()), what.data(),
                 detail.empty() ? "" : ": ", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

}  // namespace reelpack::fuzz
