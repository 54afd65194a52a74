#pragma once

// The host's own command line: the words of a command line that begins with "--", as a Linux user
// types them. The DOS command line stays as it is for every other first word.

#include <cstdint>
#include <string>
#include <vector>

namespace reelpack {

enum class HostMode : std::uint8_t { help, version, copy, verify, create, info };
enum class Listing : std::uint8_t { quiet, eachFile };   // --list, the DOS /s
enum class ShowUpdate : std::uint8_t { keep, refresh };  // --update, the DOS /u
enum class InfoFormat : std::uint8_t { text, json };     // --json

struct HostCommand {
    HostMode mode = HostMode::help;
    Listing listing = Listing::quiet;
    ShowUpdate update = ShowUpdate::keep;
    InfoFormat format = InfoFormat::text;
    // The paths, in their order, exactly as typed.
    std::vector<std::string> operands;
};

// A command line whose first word begins with "--" is the host's; any other is the DOS one.
bool IsHostCommandLine(const std::vector<std::string>& arguments);

// Reads a host command line. On a usage error returns false with one line (without the program's
// name) that says what is wrong and what to type instead.
[[nodiscard]] bool ParseHostCommandLine(const std::vector<std::string>& arguments, HostCommand& command,
                                        std::string& error);

}  // namespace reelpack
