#pragma once

// The host forms' paths: what each one names on the host, checked before anything runs, and the
// drives that the program maps for them. S: is the directory of the show (or the directory
// verified or created in), D: the destination of a copy; each root is the resolved absolute path.

#include <optional>
#include <string>

#include "dos/Dos.h"
#include "driver/HostCommandLine.h"

namespace reelpack {

inline constexpr char sourceDrive = 'S';
inline constexpr char destinationDrive = 'D';

struct HostPlan {
    HostCommand command;
    std::string sourceRoot;
    std::optional<std::string> destinationRoot;
    // The show file's own name on the host: the show to copy, or the one show to verify. Empty
    // when a whole directory is verified, and in create mode.
    std::string showHostName;

    // The drive table of the run: S: (and D:), and the host's current directory at the root of S:,
    // so that the run starts on S:\ whatever directory the program was started in.
    HostConfig Config() const;
};

// Checks each path of the command and maps the drives. On a usage error (a path that does not
// exist or is of the wrong kind, a show beside another file whose name differs only in case)
// returns false with one line that says what is wrong and what to do.
[[nodiscard]] bool PlanHostDrives(const HostCommand& command, HostPlan& plan, std::string& error);

}  // namespace reelpack
