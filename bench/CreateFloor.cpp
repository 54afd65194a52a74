// The create floor: the least that create mode's job takes on this host, the yardstick beside
// which bench/run.sh times ReelPack's create mode.
//
// Usage: reelpack_create_floor DIRECTORY
//
// Lists the directory once, reads every chart (.CHT) in it whole and once, then writes a file of
// 8 KiB, the fixed part of a show, as NEWSHOW.SHW in it and flushes that file to the disk (fsync),
// since ReelPack has the new show on the disk before it says it was created. Prints
// "read=FILES bytes=BYTES wrote=8192" and exits 0, or says on standard error which step failed
// and exits 1.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "FloorSteps.h"

namespace {

using reelpack::bench::Descriptor;
using reelpack::bench::Outcome;

constexpr const char* program = "reelpack_create_floor";
constexpr std::size_t newShowSize = 8192;
const std::string newShowName = "NEWSHOW.SHW";

Outcome WriteNewShow(const Descriptor& directory)
{
    Descriptor show;
    if (Outcome created = reelpack::bench::CreateForWriting(directory, newShowName, show); created.Failed()) {
        return created;
    }
    if (Outcome written = reelpack::bench::WriteAll(show.Get(), std::string(newShowSize, '\0'), newShowName);
        written.Failed()) {
        return written;
    }
    if (fsync(show.Get()) != 0) return Outcome::Failure("flush " + newShowName, errno);
    return reelpack::bench::CloseWritten(show, newShowName);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return reelpack::bench::Usage(program, "DIRECTORY");
    Descriptor directory;
    reelpack::bench::ReadTally tally;
    if (Outcome read = reelpack::bench::ListAndReadEvery(argv[1], {"CHT"}, directory, tally); read.Failed()) {
        return reelpack::bench::Stop(program, read);
    }
    if (Outcome written = WriteNewShow(directory); written.Failed()) return reelpack::bench::Stop(program, written);
    const Outcome reported = reelpack::bench::WriteResult("read=" + std::to_string(tally.files) +
                                                          " bytes=" + std::to_string(tally.bytes) +
                                                          " wrote=" + std::to_string(newShowSize));
    return reported.Failed() ? reelpack::bench::Stop(program, reported) : 0;
}
