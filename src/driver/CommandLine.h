#pragma once

// The command line: the text helpers the parsing is built from, the parse itself, and the directory
// set-up of copy mode.

#include <string>
#include <string_view>
#include <vector>

#include "dos/BoundedText.h"
#include "run/Run.h"

namespace reelpack {

// True when some character of the text equals `c`.
bool ContainsChar(const PathString& text, char c);

// Removes the first character; an empty text stays empty.
void DeleteFirstChar(PathString& text);

// Takes the next word off the front of `text`: leading blanks (20h only; a tab is an ordinary
// character) are skipped, the characters up to the next blank or the end are the word, and `text` is
// left beginning with that blank, or empty.
std::string_view TakeWord(std::string_view& text);
PathString NextWord(PathString& text);

// Appends ".SHW" unless the character fourth from the end is '.'. Returns false, leaving the name
// as it was, when the extension is needed but does not fit.
bool AddShowExtension(PathString& name);

// 'a' to 'z' become 'A' to 'Z'; every other byte stays as it is.
void UpperCase(PathString& text);
void UpperCase(std::string& text);

// Removes a final backslash unless it directly follows ':' or is the only character, so that a
// typed C:\SHOWS\ names C:\SHOWS while C:\ and a lone backslash still name roots.
void RemoveTrailingBackslash(PathString& path);

// Splits `path` after its last '\' or ':' (the caller makes sure there is one): returns the
// directory part, with the trailing-backslash rule applied, and leaves the name in `path`.
PathString SplitDirectory(PathString& path);

// The program's arguments as the DOS command tail: joined with single blanks, in their order.
std::string CommandTailFrom(const std::vector<std::string>& arguments);

// Fills the run's settings from the command tail and, in copy mode, resolves the directories.
void ParseCommandLine(Run& run, std::string_view commandTail);

// Resolves copy mode's source and destination to full paths as DOS reports them, and returns to
// the starting drive and directory. Each failed change of directory is reported and clears
// `pathsValid`; the steps go on regardless.
void SetUpDirectories(Run& run, PathString sourceDirectory, PathString destination, bool& pathsValid);

}  // namespace reelpack
