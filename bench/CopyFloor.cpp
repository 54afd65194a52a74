// The copy floors: the least that copy mode's job takes on this host, the yardsticks beside which
// bench/run.sh times ReelPack's copy mode.
//
// Usage: reelpack_copy_floor [--unnamed] SOURCE-DIRECTORY TARGET-DIRECTORY DOS-NAME...
//
// For each DOS name, in the order given: open the source, create the target under the DOS name,
// move the bytes with copy_file_range, give the target the source's modification time, close both;
// seven host calls a file. With --unnamed it is the safe floor: each target is made as an unnamed
// file of the target directory (O_TMPFILE) and linked under its name once it is whole, so that no
// name ever holds a part of a file; eight host calls a file. A source is looked up as DOS looks it
// up, ignoring case: the name as given is tried first, then its lower-case spelling, and only when
// the directory holds neither is the directory listed, once for the run. Then one syncfs, since
// ReelPack has everything it wrote on the disk before its closing lines. Prints "copied=FILES
// bytes=BYTES" and exits 0, or says on standard error which step failed and exits 1.
//
// The floor reads neither the show nor its charts: it is told the names, which ReelPack has to
// find out by reading them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "FloorSteps.h"

namespace {

using reelpack::bench::Descriptor;
using reelpack::bench::Outcome;
using reelpack::posix::RetryAfterSignal;

constexpr const char* program = "reelpack_copy_floor";

// The host names of one directory by their DOS names, found as DOS finds them, ignoring case;
// only the names that the run will ask for are kept from a listing.
class SourceNames {
public:
    SourceNames(const Descriptor& directory, std::unordered_set<std::string_view> wanted)
        : directory_(directory), wanted_(std::move(wanted))
    {}

    Outcome Open(const std::string& dosName, Descriptor& source)
    {
        if (listing_ == Listing::NotYet) {
            // Where the host name is the DOS name itself, or its lower-case spelling, it wins over
            // every other name that differs from it only in case, so it needs no listing.
            Outcome exact = reelpack::bench::OpenForReading(directory_, dosName, source);
            if (!exact.Failed() || exact.Error() != ENOENT) return exact;
            const std::string lowerCase = reelpack::bench::LowerCased(dosName);
            if (lowerCase != dosName) {
                Outcome lower = reelpack::bench::OpenForReading(directory_, lowerCase, source);
                if (!lower.Failed() || lower.Error() != ENOENT) return lower;
            }
            if (Outcome listed = List(); listed.Failed()) return listed;
        }
        const auto found = hostNames_.find(dosName);
        if (found == hostNames_.end()) return Outcome::Failure("find " + dosName, ENOENT);
        return reelpack::bench::OpenForReading(directory_, found->second, source);
    }

private:
    enum class Listing { NotYet, Done };

    Outcome List()
    {
        const Outcome listed = reelpack::bench::ForEachName(directory_, [&](std::string_view name) {
            if (name.size() > longestDosName) return;
            std::string dosName = reelpack::bench::UpperCased(name);
            if (!wanted_.contains(dosName)) return;
            if (dosName == name) {
                hostNames_.insert_or_assign(std::move(dosName), std::string(name));
            } else {
                hostNames_.try_emplace(std::move(dosName), std::string(name));
            }
        });
        if (listed.Failed()) return listed;
        listing_ = Listing::Done;
        return Outcome::Success();
    }

    // Eight characters, a dot and three.
    static constexpr std::size_t longestDosName = 12;

    const Descriptor& directory_;
    const std::unordered_set<std::string_view> wanted_;
    Listing listing_ = Listing::NotYet;
    std::unordered_map<std::string, std::string> hostNames_;
};

// How a target is made: under its name at once, or unnamed and named once it is whole.
enum class Targets { Named, Unnamed };

Outcome CopyOne(SourceNames& sources, const Descriptor& targetDirectory, const std::string& dosName, Targets targets,
                std::size_t& bytesCopied)
{
    Descriptor source;
    if (Outcome opened = sources.Open(dosName, source); opened.Failed()) return opened;
    Descriptor target;
    const Outcome created = targets == Targets::Unnamed
                                ? reelpack::bench::CreateUnnamed(targetDirectory, dosName, target)
                                : reelpack::bench::CreateForWriting(targetDirectory, dosName, target);
    if (created.Failed()) return created;
    struct stat status {};
    if (fstat(source.Get(), &status) != 0) return Outcome::Failure("stat " + dosName, errno);
    // The size the source had when it was opened is what is copied; one call moves it all unless
    // the host stops short.
    auto remaining = static_cast<std::size_t>(status.st_size);
    while (remaining > 0) {
        const ssize_t moved = RetryAfterSignal(
            [&] { return copy_file_range(source.Get(), nullptr, target.Get(), nullptr, remaining, 0); });
        if (moved < 0) return Outcome::Failure("copy " + dosName, errno);
        if (moved == 0) break;
        remaining -= static_cast<std::size_t>(moved);
        bytesCopied += static_cast<std::size_t>(moved);
    }
    // Only the modification time, as ReelPack keeps it; the access time stays the copy's own.
    const timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    if (futimens(target.Get(), times) != 0) return Outcome::Failure("set the time of " + dosName, errno);
    source.Reset();
    if (targets == Targets::Unnamed) {
        if (Outcome linked = reelpack::bench::LinkUnnamed(target, targetDirectory, dosName); linked.Failed()) {
            return linked;
        }
    }
    return reelpack::bench::CloseWritten(target, dosName);
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    Targets targets = Targets::Named;
    if (argc > 1 && std::string_view(argv[1]) == "--unnamed") {
        targets = Targets::Unnamed;
        first = 2;
    }
    if (argc < first + 3) {
        return reelpack::bench::Usage(program, "[--unnamed] SOURCE-DIRECTORY TARGET-DIRECTORY DOS-NAME...");
    }
    Descriptor sourceDirectory;
    Descriptor targetDirectory;
    if (Outcome opened = reelpack::bench::OpenDirectory(argv[first], sourceDirectory); opened.Failed()) {
        return reelpack::bench::Stop(program, opened);
    }
    if (Outcome opened = reelpack::bench::OpenDirectory(argv[first + 1], targetDirectory); opened.Failed()) {
        return reelpack::bench::Stop(program, opened);
    }
    SourceNames sources(sourceDirectory, std::unordered_set<std::string_view>(argv + first + 2, argv + argc));
    std::size_t bytesCopied = 0;
    int filesCopied = 0;
    for (int index = first + 2; index < argc; ++index) {
        if (Outcome copied = CopyOne(sources, targetDirectory, argv[index], targets, bytesCopied); copied.Failed()) {
            return reelpack::bench::Stop(program, copied);
        }
        ++filesCopied;
    }
    if (syncfs(targetDirectory.Get()) != 0) {
        return reelpack::bench::Stop(program, Outcome::Failure("flush the target's file system", errno));
    }
    const Outcome reported = reelpack::bench::WriteResult("copied=" + std::to_string(filesCopied) +
                                                          " bytes=" + std::to_string(bytesCopied));
    return reported.Failed() ? reelpack::bench::Stop(program, reported) : 0;
}
