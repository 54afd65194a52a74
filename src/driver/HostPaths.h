#pragma once

// The host forms' paths: what each one names on the host, checked before anything runs, and the
// drives that the program maps for them. S: is the directory of the show (or the directory
// verified or created in), D: the destination of a copy; each root is the resolved absolute path.
// A path may lead into a disk image or an archive as FILE::PATH: the letter then maps the whole
// of FILE, and PATH is a DOS path on it.

#include <optional>
#include <string>

#include "dos/Dos.h"
#include "driver/HostCommandLine.h"

namespace reelpack {

inline constexpr char sourceDrive = 'S';
inline constexpr char destinationDrive = 'D';

// A directory inside the image or archive that a drive maps, given as FILE::PATH. Whether it is
// there can only be told once the drive is attached.
struct PathInside {
    std::string given;    // the whole path as typed, for the messages
    std::string file;     // the image or archive, as typed
    std::string dosPath;  // from the root, with backslashes and without the drive: "SHOWS", "" at the root
};

struct HostPlan {
    HostCommand command;
    std::string sourceRoot;
    std::optional<std::string> destinationRoot;
    // Where the source drive stands (its current directory) and where the copy goes, when the
    // drive is an image or archive named by FILE::PATH.
    std::optional<PathInside> sourceInside;
    std::optional<PathInside> destinationInside;
    // The show file's own name on the host (or inside the image or archive): the show to copy,
    // or the one show to verify. Empty when a whole directory is verified, and in create mode.
    std::string showHostName;

    // The drive table of the run: S: (and D:), and the host's current directory at the root of S:,
    // so that the run starts on S:\ whatever directory the program was started in.
    HostConfig Config() const;
};

// Checks each path of the command and maps the drives. On a usage error (a path that does not
// exist or is of the wrong kind, a show beside another file whose name differs only in case, a
// FILE::PATH whose FILE is no image or archive) returns false with one line that says what is
// wrong and what to do. A path inside an image or archive is checked once the drives are attached.
[[nodiscard]] bool PlanHostDrives(const HostCommand& command, HostPlan& plan, std::string& error);

}  // namespace reelpack
