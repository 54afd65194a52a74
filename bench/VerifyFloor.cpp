// The verify floor: the least that verify mode's job takes on this host, the yardstick beside
// which bench/run.sh times ReelPack's verify mode.
//
// Usage: reelpack_verify_floor DIRECTORY
//
// Lists the directory once and reads, whole and once each, every show (.SHW) and every slide file
// in it. The benchmark's shows name charts (.CHT) alone and, between them, every chart of the
// directory, so the slide files are its charts; whether a chart's linked files are there is
// answered by the listing already. Prints "read=FILES bytes=BYTES" and exits 0, or says on
// standard error which step failed and exits 1.

#include <string>

#include "FloorSteps.h"

namespace {

constexpr const char* program = "reelpack_verify_floor";

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return reelpack::bench::Usage(program, "DIRECTORY");
    reelpack::bench::Descriptor directory;
    reelpack::bench::ReadTally tally;
    if (reelpack::bench::Outcome read = reelpack::bench::ListAndReadEvery(argv[1], {"SHW", "CHT"}, directory, tally);
        read.Failed()) {
        return reelpack::bench::Stop(program, read);
    }
    const reelpack::bench::Outcome reported = reelpack::bench::WriteResult("read=" + std::to_string(tally.files) +
                                                                           " bytes=" + std::to_string(tally.bytes));
    return reported.Failed() ? reelpack::bench::Stop(program, reported) : 0;
}
