/*
 * Wraps single Linux file calls as steps that return an Outcome, so that a caller can stop at the
 * first failure with the step's text and errno still at hand. Control runs from opening a
 * directory, through its listing, to reading or writing files by names relative to that open
 * directory. An unnamed file is made, written, linked and closed in that order, since one closed
 * before it is linked is gone. Results come back through reference parameters: descriptors are
 * assigned only on success, while byte and file counts are added to and never reset here.
 */
#include "FloorSteps.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

namespace reelpack::bench {

using reelpack::posix::RetryAfterSignal;

namespace {

// One piece of a listing. The C library reads 32 KiB at a time; a larger piece lists a directory
// of 100,000 entries in a few dozen calls instead of over a hundred, which only a floor needs.
constexpr std::size_t listingPiece = 256 * 1024;

// Larger than every file of the benchmark's trees, so that each is read in one call.
constexpr std::size_t readingBuffer = 1024 * 1024;

}  // namespace

Outcome Outcome::Failure(std::string step, int error)
{
    Outcome outcome;
    outcome.step_ = std::move(step);
    // Failed() tests for a non-zero error, so a failure recorded with 0 would pass for success;
    // EIO stands in.
    outcome.error_ = error == 0 ? EIO : error;
    return outcome;
}

Outcome OpenDirectory(const std::string& path, Descriptor& directory)
{
    const int opened = RetryAfterSignal([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (opened < 0) return Outcome::Failure("open directory " + path, errno);
    directory = Descriptor(opened);
    return Outcome::Success();
}

Outcome OpenForReading(const Descriptor& directory, const std::string& name, Descriptor& file)
{
    const int opened = RetryAfterSignal([&] { return openat(directory.Get(), name.c_str(), O_RDONLY | O_CLOEXEC); });
    if (opened < 0) return Outcome::Failure("open " + name, errno);
    file = Descriptor(opened);
    return Outcome::Success();
}

Outcome CreateForWriting(const Descriptor& directory, const std::string& name, Descriptor& file)
{
    const int opened = RetryAfterSignal(
        [&] { return openat(directory.Get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
    if (opened < 0) return Outcome::Failure("create " + name, errno);
    file = Descriptor(opened);
    return Outcome::Success();
}

Outcome CreateUnnamed(const Descriptor& directory, const std::string& name, Descriptor& file)
{
    // With O_TMPFILE the path names the directory to hold the file, hence "." and not `name`,
    // which serves the failure text alone.
    const int opened = RetryAfterSignal(
        [&] { return openat(directory.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
    if (opened < 0) return Outcome::Failure("create an unnamed file for " + name, errno);
    file = Descriptor(opened);
    return Outcome::Success();
}

// An existing `name` is not replaced: linkat gives EEXIST, which is returned at once, whereas
// CreateForWriting would empty that file.
Outcome LinkUnnamed(const Descriptor& file, const Descriptor& directory, const std::string& name)
{
    if (linkat(file.Get(), "", directory.Get(), name.c_str(), AT_EMPTY_PATH) == 0) return Outcome::Success();
    // Without the capability to link a descriptor by itself, the link goes through /proc.
    if (errno != ENOENT) return Outcome::Failure("link " + name, errno);
    const std::string path = "/proc/self/fd/" + std::to_string(file.Get());
    // The /proc entry is a symbolic link; without AT_SYMLINK_FOLLOW the call would try to link
    // that entry itself instead of the open file.
    if (linkat(AT_FDCWD, path.c_str(), directory.Get(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return Outcome::Failure("link " + name, errno);
    }
    return Outcome::Success();
}

Outcome CloseWritten(Descriptor& file, const std::string& name)
{
    // Close hands back the error as its result, so errno is not consulted here.
    const int error = file.Close();
    if (error != 0) return Outcome::Failure("close " + name, error);
    return Outcome::Success();
}

// The view given to `visit` points into `piece`, which the next call overwrites, so a visitor must
// copy any name it keeps. Listing moves the descriptor's own position: a second call on the same
// descriptor would start at the end and give no names.
Outcome ForEachName(const Descriptor& directory, const std::function<void(std::string_view)>& visit)
{
    std::vector<std::byte> piece(listingPiece);
    for (;;) {
        const ssize_t filled = RetryAfterSignal(
            [&] { return getdents64(directory.Get(), piece.data(), piece.size()); });
        if (filled < 0) return Outcome::Failure("list the directory", errno);
        if (filled == 0) return Outcome::Success();
        // Each record is the kernel's own: its length at d_reclen, its name, ended by a NUL, at
        // d_name; the fields are copied out rather than the bytes taken for a struct.
        for (std::size_t at = 0; at < static_cast<std::size_t>(filled);) {
            unsigned short recordLength = 0;
            std::memcpy(&recordLength, piece.data() + at + offsetof(dirent64, d_reclen), sizeof recordLength);
            // A zero length would leave `at` where it is and visit the same record for ever.
            if (recordLength == 0) return Outcome::Failure("list the directory", EIO);
            visit(reinterpret_cast<const char*>(piece.data() + at + offsetof(dirent64, d_name)));
            at += recordLength;
        }
    }
}

// `buffer` must not be empty, or the test that ends the loop could never hold. Each read starts
// again at its front, so a file larger than the buffer leaves only its later bytes there. With a
// buffer of 1 MiB, a file of exactly 1 MiB takes two reads, the second giving 0.
Outcome ReadWhole(const Descriptor& directory, const std::string& name, std::vector<std::byte>& buffer,
                  std::size_t& bytesRead)
{
    Descriptor file;
    if (Outcome opened = OpenForReading(directory, name, file); opened.Failed()) return opened;
    for (;;) {
        const ssize_t got = RetryAfterSignal([&] { return read(file.Get(), buffer.data(), buffer.size()); });
        if (got < 0) return Outcome::Failure("read " + name, errno);
        bytesRead += static_cast<std::size_t>(got);
        // A regular file that gives less than was asked has given its last byte, so a file
        // smaller than the buffer costs one read, not a second one that finds the end.
        if (static_cast<std::size_t>(got) < buffer.size()) return Outcome::Success();
    }
}

Outcome ListAndReadEvery(const std::string& path, std::initializer_list<std::string_view> extensions,
                         Descriptor& directory, ReadTally& tally)
{
    if (Outcome opened = OpenDirectory(path, directory); opened.Failed()) return opened;
    std::vector<std::string> wanted;
    // Names are copied out during the listing and the files read after it. The return leaves the
    // visitor at the first match, so a name is taken once even if two extensions fit.
    const Outcome listed = ForEachName(directory, [&](std::string_view name) {
        for (std::string_view extension : extensions) {
            if (HasExtension(name, extension)) {
                wanted.emplace_back(name);
                return;
            }
        }
    });
    if (listed.Failed()) return listed;
    std::vector<std::byte> buffer(readingBuffer);
    for (const std::string& name : wanted) {
        if (Outcome read = ReadWhole(directory, name, buffer, tally.bytes); read.Failed()) return read;
        // Counts files read to their end; `tally.bytes` may also hold part of a file whose later
        // read failed.
        ++tally.files;
    }
    return Outcome::Success();
}

Outcome WriteAll(int descriptor, std::string_view bytes, const std::string& what)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than offered: if 4096 of 10000 go out, the next call offers
        // the remaining 5904 from offset 4096. Empty `bytes` make no call at all.
        const ssize_t put = RetryAfterSignal(
            [&] { return write(descriptor, bytes.data() + written, bytes.size() - written); });
        if (put < 0) return Outcome::Failure("write " + what, errno);
        written += static_cast<std::size_t>(put);
    }
    return Outcome::Success();
}

std::string LowerCased(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        // Plain range tests keep the result independent of the locale and leave bytes outside
        // ASCII letters as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string UpperCased(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool HasExtension(std::string_view name, std::string_view extension)
{
    // Keeps the unsigned subtraction below from wrapping. For "C008L1.SYM" and "SYM", 10 - 3 - 1
    // puts the dot at index 6; "SYM" alone is too short, while ".SYM" matches with its dot at 0.
    if (name.size() < extension.size() + 1) return false;
    const std::size_t dot = name.size() - extension.size() - 1;
    return name[dot] == '.' && UpperCased(name.substr(dot + 1)) == extension;
}

Outcome WriteResult(const std::string& line) { return WriteAll(STDOUT_FILENO, line + "\n", "the result"); }

int Stop(std::string_view program, const Outcome& outcome)
{
    // A string_view need not end in a NUL, so its length is passed as the precision.
    std::fprintf(stderr, "%.*s: %s: %s\n", static_cast<int>(program.size()), program.data(), outcome.Step().c_str(),
                 std::strerror(outcome.Error()));
    return 1;
}

int Usage(std::string_view program, std::string_view arguments)
{
    std::fprintf(stderr, "usage: %.*s %.*s\n", static_cast<int>(program.size()), program.data(),
                 static_cast<int>(arguments.size()), arguments.data());
    // Differs from the 1 of Stop, so a script can tell a wrong call from a failed step.
    return 2;
}

}  // namespace reelpack::bench
