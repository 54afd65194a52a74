#pragma once

#include <string_view>

#include "dos/BoundedText.h"

namespace reelpack {

// The package's 12-character form of a file name, as slides store it: the base name padded with
// blanks to eight characters, then the dot and the extension (SALES.CHT becomes "SALES   .CHT").
SlideName SlideNameForm(std::string_view name);

}  // namespace reelpack
