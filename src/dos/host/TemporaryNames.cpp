/*
 * Joins two decimal numbers into a name: 412 and 7 give .reelpack-412-7.tmp.
 */
#include "dos/host/TemporaryNames.h"

namespace reelpack {

std::string TemporaryNameFor(long processId, std::size_t sequence)
{
    return ".reelpack-" + std::to_string(processId) + "-" + std::to_string(sequence) + ".tmp";
}

}  // namespace reelpack
