/*
 * Turns the arguments of a command line that begins with "--" into a HostCommand, or into one
 * error line. A single pass sorts them into options and paths; the rules that depend on the mode,
 * such as which options go with it and how many paths it takes, are checked after the pass, so
 * options may stand before or after the mode. Paths are only counted here, not looked up on the
 * host.
 */
#include "driver/HostCommandLine.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace reelpack {

namespace {

enum class Word : std::uint8_t { copy, verify, create, info, list, update, json, help, version };

struct KnownWord {
    std::string_view text;
    Word word;
};

// The size is written out: a tenth row needs a 10 here, and a size larger than the rows would
// leave entries with an empty text that mean Word::copy.
constexpr std::array<KnownWord, 9> knownWords{{
    {"--copy", Word::copy},
    {"--verify", Word::verify},
    {"--create", Word::create},
    {"--info", Word::info},
    {"--list", Word::list},
    {"--update", Word::update},
    {"--json", Word::json},
    {"--help", Word::help},
    {"--version", Word::version},
}};

constexpr std::string_view endOfOptions = "--";

// Matches the whole argument, case included, so --Copy, --cop and --copy=X are all unknown.
std::optional<Word> WordOf(std::string_view text)
{
    for (const KnownWord& known : knownWords) {
        if (known.text == text) return known.word;
    }
    return std::nullopt;
}

std::optional<HostMode> ModeOf(Word word)
{
    switch (word) {
    case Word::copy: return HostMode::copy;
    case Word::verify: return HostMode::verify;
    case Word::create: return HostMode::create;
    case Word::info: return HostMode::info;
    // The other words choose no mode; the parser takes the empty result as a sign to test for them
    // one by one.
    default: return std::nullopt;
    }
}

struct ModeForm {
    HostMode mode;
    std::string_view word;
    std::size_t fewestPaths;
    std::size_t mostPaths;
    std::string_view synopsis;
};

// A copy names its destination, as cp does: a destination left out would put the show's files
// into whatever directory the command was typed in.
constexpr std::array<ModeForm, 4> modeForms{{
    {HostMode::copy, "--copy", 2, 2, "reelpack --copy [--list] [--update] SHOW-FILE DESTINATION-DIRECTORY"},
    {HostMode::verify, "--verify", 0, 1, "reelpack --verify [--list] [DIRECTORY-OR-SHOW-FILE]"},
    {HostMode::create, "--create", 0, 1, "reelpack --create [--list] [DIRECTORY]"},
    {HostMode::info, "--info", 1, 1, "reelpack --info [--json] SHOW-FILE"},
}};

// What a form lacks when it has too few paths: the first path or the second.
std::string_view MissingPath(HostMode mode, std::size_t given)
{
    // `given` counts the paths typed, so --copy with one path lacks its destination. --verify and
    // --create do not get here, as their fewestPaths is 0.
    switch (mode) {
    case HostMode::copy: return given == 0 ? "the show file to copy" : "the destination directory to copy into";
    case HostMode::info: return "the show file to look into";
    default: return "a path";
    }
}

const ModeForm& FormOf(HostMode mode)
{
    for (const ModeForm& form : modeForms) {
        if (form.mode == mode) return form;
    }
    // Each mode that ModeOf can return has a row; help or version would get the row of --copy.
    return modeForms.front();
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

bool IsHostCommandLine(const std::vector<std::string>& arguments)
{
    // Only the first argument decides, so SHOW --list stays a DOS command line. The empty test
    // comes first because front() needs an element.
    return !arguments.empty() && arguments.front().starts_with("--");
}

bool ParseHostCommandLine(const std::vector<std::string>& arguments, HostCommand& command, std::string& error)
{
    // Clears what an earlier call left. The mode then stays at help until the parse succeeds, so
    // after a false return it does not tell which mode was typed.
    command = HostCommand{};
    std::optional<HostMode> mode;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (optionsEnded || !argument.starts_with("--")) {
            command.operands.push_back(argument);
            continue;
        }
        // "--" ends the options, so that a path that begins with "--" can still be named.
        if (argument == endOfOptions) {
            // From here on each argument is a path, a second "--" included: --info -- --x.shw
            // names the file --x.shw.
            optionsEnded = true;
            continue;
        }
        const std::optional<Word> word = WordOf(argument);
        if (!word) {
            error = "unknown option " + Quoted(argument) +
                    "; the options are --copy, --verify, --create, --info, --list, --update, --json, --help and "
                    "--version";
            return false;
        }
        if (const std::optional<HostMode> chosen = ModeOf(*word)) {
            // The same mode given twice is accepted; only two different ones clash.
            if (mode && *mode != *chosen) {
                error = std::string(FormOf(*mode).word) + " and " + std::string(FormOf(*chosen).word) +
                        " cannot be combined; give one of --copy, --verify, --create and --info";
                return false;
            }
            mode = chosen;
        } else if (*word == Word::list) {
            command.listing = Listing::eachFile;
        } else if (*word == Word::update) {
            command.update = ShowUpdate::refresh;
        } else if (*word == Word::json) {
            command.format = InfoFormat::json;
        } else if (*word == Word::help) {
            help = true;
        } else {
            // Only --version is left for this branch; a new Word that chooses no mode needs its
            // own test above.
            version = true;
        }
    }

    // As with the host's own tools, --help and --version answer whatever else stands beside them.
    if (help || version) {
        // When both are given, --help wins.
        command.mode = help ? HostMode::help : HostMode::version;
        return true;
    }
    if (!mode) {
        error = "say what to do with --copy, --verify or --create, or look into a show with --info (reelpack --help "
                "tells more)";
        return false;
    }
    const ModeForm& form = FormOf(*mode);
    if (command.update == ShowUpdate::refresh && *mode != HostMode::copy) {
        error = "--update belongs to --copy only: reelpack --copy --update SHOW-FILE DESTINATION-DIRECTORY";
        return false;
    }
    if (command.format == InfoFormat::json && *mode != HostMode::info) {
        error = "--json belongs to --info only: reelpack --info --json SHOW-FILE";
        return false;
    }
    if (command.listing == Listing::eachFile && *mode == HostMode::info) {
        error = "--info lists every file of the show already; leave out --list: " + std::string(form.synopsis);
        return false;
    }
    if (command.operands.size() < form.fewestPaths) {
        error = std::string(form.word) + " needs " + std::string(MissingPath(*mode, command.operands.size())) + ": " +
                std::string(form.synopsis);
        return false;
    }
    if (command.operands.size() > form.mostPaths) {
        // The index is that of the first path too many: for --verify A B, mostPaths is 1 and the
        // message names B.
        error = "too many paths for " + std::string(form.word) + " (" + Quoted(command.operands[form.mostPaths]) +
                " is one more): " + std::string(form.synopsis);
        return false;
    }
    command.mode = *mode;
    return true;
}

}  // namespace reelpack
