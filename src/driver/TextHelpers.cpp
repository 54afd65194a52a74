/*
 * Cuts command text into words and brings names and paths into a uniform shape. CommandTailFrom
 * joins the arguments with blanks, the one separator TakeWord splits at; TakeWord and NextWord
 * shorten the caller's text as they go, so repeated calls walk through it. No state is kept
 * between calls.
 */
#include "driver/CommandLine.h"

#include <algorithm>

namespace reelpack {

namespace {

constexpr char blank = ' ';

// Only ASCII letters change, whatever the locale; other bytes pass through.
char UpperCaseChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool ContainsChar(const PathString& text, char c) { return text.View().find(c) != std::string_view::npos; }

void DeleteFirstChar(PathString& text) { text.Erase(0, 1); }

std::string_view TakeWord(std::string_view& text)
{
    const std::size_t start = text.find_first_not_of(blank);
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    // The last word has no blank after it, so npos is cut to the text's size.
    const std::size_t end = std::min(text.find(blank), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

PathString NextWord(PathString& text)
{
    // The word and the rest are views into the text itself, so both are copied out before the
    // text is replaced.
    std::string_view rest = text.View();
    const PathString word(TakeWord(rest));
    const std::string restCopy(rest);
    text.Assign(restCopy);
    return word;
}

bool AddShowExtension(PathString& name)
{
    constexpr std::string_view extension = ".SHW";
    const std::size_t length = name.Length();
    // Any three-character extension counts: "A.TXT" stays, but "A.SH" becomes "A.SH.SHW".
    if (length >= 4 && name.At(length - 4) == '.') return true;
    // A name cut to make room would name another file, so a name with no room is refused whole.
    if (!PathString::Fits(std::string(name.View()) + std::string(extension))) return false;
    name.Append(extension);
    return true;
}

void UpperCase(PathString& text)
{
    for (std::size_t i = 0; i < text.Length(); ++i) text.Set(i, UpperCaseChar(text.At(i)));
}

void UpperCase(std::string& text)
{
    for (char& c : text) c = UpperCaseChar(c);
}

void RemoveTrailingBackslash(PathString& path)
{
    const std::size_t length = path.Length();
    if (length < 2 || path.Last() != '\\') return;
    // "C:\" keeps its backslash, because "C:" means the drive's current directory, not its root.
    if (path.At(length - 2) == ':') return;
    path.Truncate(length - 1);
}

// "C:\SHOWS\A.SHW" returns "C:\SHOWS" and leaves "A.SHW"; "C:A.SHW" returns "C:".
PathString SplitDirectory(PathString& path)
{
    const std::size_t last = path.View().find_last_of(":\\");
    if (last == std::string_view::npos) return PathString();
    PathString directory(path.View().substr(0, last + 1));
    const std::string name(path.View().substr(last + 1));
    path.Assign(name);
    RemoveTrailingBackslash(directory);
    return directory;
}

std::string CommandTailFrom(const std::vector<std::string>& arguments)
{
    std::string tail;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // An argument that itself holds blanks is later split into several words.
        if (i > 0) tail += blank;
        tail += arguments[i];
    }
    return tail;
}

}  // namespace reelpack
