#pragma once

// The steps that the benchmark's floor programs share. A floor program does one mode's job on the
// benchmark's tree with the fewest host calls that the job allows, so that ReelPack's time can be
// set against the least time the same work takes on the same machine in the same minute. Each
// step is one host call, or as few as the step can be, and none of them is there for safety or
// for DOS's sake: a floor is a yardstick, never a program for users.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dos/posix/Descriptor.h"

namespace reelpack::bench {

using reelpack::posix::Descriptor;

// How a step ended: success, or the host's error and what was being done, so that the floor
// program can say in one line why it stopped.
class [[nodiscard]] Outcome {
public:
    static Outcome Success() { return Outcome(); }
    // The step that failed (say "create C008L1.SYM") and the host's errno.
    static Outcome Failure(std::string step, int error);

    bool Failed() const { return error_ != 0; }
    int Error() const { return error_; }
    const std::string& Step() const { return step_; }

private:
    Outcome() = default;
    std::string step_;
    int error_ = 0;
};

// Opens a directory, relative to the current one, for listing it and for opening files in it.
Outcome OpenDirectory(const std::string& path, Descriptor& directory);

// Opens `name` in `directory` for reading.
Outcome OpenForReading(const Descriptor& directory, const std::string& name, Descriptor& file);

// Creates `name` in `directory`, or empties the file of that name, for writing.
Outcome CreateForWriting(const Descriptor& directory, const std::string& name, Descriptor& file);

// Makes an unnamed file of `directory` (O_TMPFILE) for writing; `name` names it in a failure.
Outcome CreateUnnamed(const Descriptor& directory, const std::string& name, Descriptor& file);

// Gives the unnamed file open as `file` the name `name` in `directory`.
Outcome LinkUnnamed(const Descriptor& file, const Descriptor& directory, const std::string& name);

// Closes a file that was written, where the host may report a failed write at last.
Outcome CloseWritten(Descriptor& file, const std::string& name);

// Lists `directory` once, in large pieces, and gives every name in it (`.` and `..` included) to
// `visit`: the one listing that a look-up ignoring case, and a search, cannot do without. The
// names are not kept, so a directory of 100,000 entries costs no memory for the ones not wanted.
Outcome ForEachName(const Descriptor& directory, const std::function<void(std::string_view)>& visit);

// Reads the whole of `name` in `directory` into `buffer`, which is reused from file to file, and
// adds its size to `bytesRead`.
Outcome ReadWhole(const Descriptor& directory, const std::string& name, std::vector<std::byte>& buffer,
                  std::size_t& bytesRead);

// What a floor program has read.
struct ReadTally {
    int files = 0;
    std::size_t bytes = 0;
};

// Opens the directory at `path`, lists it once, and reads whole, once each, every file in it whose
// extension is one of `extensions` (in upper case, matched ignoring case), as verify mode and
// create mode find their files by a search. `directory` is left open for what the caller does next.
Outcome ListAndReadEvery(const std::string& path, std::initializer_list<std::string_view> extensions,
                         Descriptor& directory, ReadTally& tally);

// Writes all of `bytes` to the open descriptor; `what` names the file in a failure.
Outcome WriteAll(int descriptor, std::string_view bytes, const std::string& what);

// The ASCII upper-case form of a host name: its DOS name when it is a valid 8.3 name.
std::string UpperCased(std::string_view name);

// The ASCII lower-case form of a name.
std::string LowerCased(std::string_view name);

// Whether a host name ends in `.` and the extension, ignoring case (`extension` in upper case).
bool HasExtension(std::string_view name, std::string_view extension);

// Writes the one line of a floor program's result to standard output.
Outcome WriteResult(const std::string& line);

// Says on standard error why the program stopped, and returns its exit code.
int Stop(std::string_view program, const Outcome& outcome);

// Says on standard error how the program is called, and returns its exit code.
int Usage(std::string_view program, std::string_view arguments);

}  // namespace reelpack::bench
