#pragma once

#include <cstdint>

#include "dos/BoundedText.h"

namespace reelpack {

// Verify mode checks every show of its directory; the host form given one show file checks that one.
enum class VerifyScope : std::uint8_t { everyShow, oneShow };

// The settings of one run, filled by start-up, the command line and the directory set-up, and only
// read afterwards.
struct RunSettings {
    PathString originalDirectory;
    PathString sourceDirectory;
    bool pathsValid = true;
    bool showNameHasPath = false;
    PathString typedSourceDirectory;
    PathString showName;
    PathString destination;
    bool createMode = false;
    bool verifyMode = false;
    bool switchU = false;
    bool argumentsValid = false;
    bool switchS = false;
    // A command-line word did not fit in a PathString, or the show name had no room for its
    // extension: the argument list is invalid rather than cut, since a cut path can name
    // another directory.
    bool wordTooLong = false;
    // Set only by the host form; the show is then `showName`, in the current directory.
    VerifyScope verifyScope = VerifyScope::everyShow;
};

}  // namespace reelpack
