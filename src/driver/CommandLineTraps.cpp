#include "driver/CommandLineTraps.h"

#include <cstdio>
#include <string_view>

#include "driver/CommandLine.h"
#include "driver/ShownHostPath.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>

#include <filesystem>
#include <system_error>
#endif

namespace reelpack {

namespace {

std::string Quoted(std::string_view text) { return "'" + ShownHostPath(text) + "'"; }

// The words of the command tail, as the DOS command line will take them apart.
std::vector<std::string_view> WordsOf(std::string_view tail, std::size_t wanted)
{
    std::vector<std::string_view> words;
    while (words.size() < wanted) {
        const std::string_view word = TakeWord(tail);
        if (word.empty()) break;
        words.push_back(word);
    }
    return words;
}

// DOS took everything up to the '/' as the show and its directory, and looked up the slides in
// the current directory, so a copy could gather another directory's files.
bool CheckFirstWord(std::string_view word, std::string& error)
{
    const std::size_t slash = word.find('/', 1);
    if (slash == std::string_view::npos) return true;
    std::string backslashed(word);
    for (char& c : backslashed) {
        if (c == '/') c = '\\';
    }
    const std::string apart = std::string(word.substr(0, slash)) + " " + std::string(word.substr(slash));
    error = Quoted(word) + " holds a '/', which DOS does not take as a directory here: type " + Quoted(backslashed) +
            " for a show in a directory, or " + Quoted(apart) +
            " with the switch apart; or give host paths to reelpack --copy SHOW-FILE DESTINATION-DIRECTORY";
    return false;
}

#ifndef _WIN32
bool EntryExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool DirectoryExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// A switch is at most a few letters after its '/', and only its last letter counts: /media/usb
// would be /u. So a word longer than a switch that exists on the host, or names a new entry of a
// directory that exists, was meant as a host path.
bool IsHostPathTyped(std::string_view word)
{
    if (word.size() <= 2 || word.front() != '/') return false;
    const std::string path(word);
    if (EntryExists(path)) return true;
    const std::size_t lastSlash = path.find_last_of('/');
    return lastSlash > 0 && DirectoryExists(path.substr(0, lastSlash));
}

std::string HostFormFor(std::string_view firstWord, std::size_t place, std::string_view path)
{
    std::string mode(firstWord);
    UpperCase(mode);
    if (mode == "VERIFY") return "reelpack --verify " + Quoted(path);
    if (mode == "CREATE") return "reelpack --create " + Quoted(path);
    if (place == 1) return "reelpack --copy SHOW-FILE " + Quoted(path);
    return "reelpack --copy SHOW-FILE DESTINATION-DIRECTORY";
}
#endif

bool CheckSwitchPlaces(const std::vector<std::string_view>& words, std::string& error)
{
#ifdef _WIN32
    // Windows paths do not begin with '/', so a word there is a switch as DOS read it.
    (void)words;
    (void)error;
#else
    for (std::size_t place = 1; place < words.size(); ++place) {
        if (!IsHostPathTyped(words[place])) continue;
        error = Quoted(words[place]) +
                " is a host path where the DOS command line takes a switch (/S, /U) or a DOS path (A:\\OUT); "
                "use " +
                HostFormFor(words.front(), place, words[place]);
        return false;
    }
#endif
    return true;
}

}  // namespace

bool CheckDosCommandLine(const std::vector<std::string>& arguments, std::string& error)
{
    // Only the first four words are read by the DOS command line.
    constexpr std::size_t wordsRead = 4;
    const std::string tail = CommandTailFrom(arguments);
    const std::vector<std::string_view> words = WordsOf(tail, wordsRead);
    if (words.empty()) return true;
    return CheckFirstWord(words.front(), error) && CheckSwitchPlaces(words, error);
}

void HintAtHelpOnTerminal()
{
#ifdef _WIN32
    const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
    const bool terminal = isatty(STDERR_FILENO) != 0;
#endif
    if (terminal) std::fputs("reelpack: reelpack --help shows every form, and those that take host paths\n", stderr);
}

}  // namespace reelpack
