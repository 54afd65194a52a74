#pragma once

// Fewer host calls behind DOS's small transfers. The program moves data the DOS way, in blocks of
// 1024 bytes or less, and reads its charts a few bytes at a time; a host call for each block is
// most of what a copy costs. So a handle opened for reading only reads ahead into a window of its
// own, and a run of equal writes is held back and written out in one host call, without anything
// the caller sees changing:
// - a read answers from the window the bytes the file held, the end of the file as a short read,
//   a host error as the read's own failure;
// - only writes that continue a run (the same size as the write before) are held, and only while
//   the disk has ample room for them, so a full disk still gives the exact short write on the
//   call that meets it; the write that ends a run goes out with what was held, so the end of a
//   copy is written before its write returns. Any other operation on the handle writes out what
//   is held first.

#include <cstddef>
#include <cstdint>

#include "dos/Dos.h"
#include "dos/posix/DiskState.h"

namespace reelpack::posix {

// Reads ahead on handles opened for reading only; a handle that can write goes straight to the
// host, so that its reads always see its own writes.
bool ReadsAhead(const OpenFile& file);

// Moves up to `count` bytes from the file's position into `target`, reading ahead. Returns the
// bytes moved (fewer at the end of the file), or -1 with `hostError` set.
std::ptrdiff_t ReadThroughWindow(OpenFile& file, std::uint8_t* target, std::size_t count, int& hostError);

// Moves the position of a reading-ahead handle. True when the window already holds the position,
// so no host call is needed; otherwise the caller seeks on the host and calls WindowMovedTo.
bool SeekWithinWindow(OpenFile& file, std::uint64_t position);
void WindowMovedTo(OpenFile& file, std::uint64_t position);

// The position a reading-ahead handle stands at.
std::uint64_t WindowPosition(const OpenFile& file);

// A write through a writable handle, gathering runs as above. `moved` is the bytes of this call
// that reached the file or are held; `hostError` is set when the host failed, 0 when the disk
// was full (then `moved` is short).
struct WriteOutcome {
    std::size_t moved = 0;
    int hostError = 0;
    // Why a short write stopped: the disk full (ENOSPC, EDQUOT) or the file at the size limit
    // (EFBIG); 0 otherwise.
    int stoppedBy = 0;
};
WriteOutcome WriteGathered(OpenFile& file, const std::uint8_t* source, std::size_t count);

// Writes out what is held. Returns 0, or the host error (ENOSPC when the disk was full); the
// held bytes are given up either way, as a failed DOS write gives up its data.
int WriteOutHeld(OpenFile& file);

}  // namespace reelpack::posix
