#pragma once

#include <string>
#include <string_view>

namespace reelpack {

// A host path as the host forms print it. The path is read as UTF-8: a byte that is not part of
// a valid UTF-8 sequence, a C0 control, DEL and a C1 control (U+0080 to U+009F) each show as '?',
// so that a directory named with a newline or an escape can neither forge a line of the report
// nor drive the terminal. Every other character stands as it is.
std::string ShownHostPath(std::string_view path);

}  // namespace reelpack
