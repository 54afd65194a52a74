#include "driver/CommandLine.h"

#include "dos/Dos.h"

namespace reelpack {

namespace {

// A word is held only when it fits whole: a path cut to 80 characters can name another
// directory, so a longer word is flagged (and held as empty) rather than cut.
PathString TakeCommandWord(std::string_view& tail, bool& tooLong)
{
    const std::string_view word = TakeWord(tail);
    if (!PathString::Fits(word)) {
        tooLong = true;
        return PathString();
    }
    return PathString(word);
}

bool IsSwitchCharacter(const PathString& word, char upper, char lower)
{
    return !word.Empty() && (word.Last() == upper || word.Last() == lower);
}

}  // namespace

void ParseCommandLine(Run& run, std::string_view commandTail)
{
    RunSettings& settings = run.settings;
    settings.typedSourceDirectory.Clear();

    std::string tail(commandTail);
    UpperCase(tail);
    std::string_view rest = tail;
    // Only the first four words are looked at; whatever follows is ignored, as DOS users knew it.
    bool tooLong = false;
    settings.showName = TakeCommandWord(rest, tooLong);
    settings.destination = TakeCommandWord(rest, tooLong);
    const PathString thirdWord = TakeCommandWord(rest, tooLong);
    PathString fourthWord = TakeCommandWord(rest, tooLong);

    // The whole word is compared before anything is split off, so VERIFY.SHW or C:\VERIFY is a
    // show to copy.
    settings.verifyMode = settings.showName == "VERIFY";
    settings.createMode = settings.showName == "CREATE";

    settings.showNameHasPath = ContainsChar(settings.showName, ':') || ContainsChar(settings.showName, '\\');
    if (settings.showNameHasPath) settings.typedSourceDirectory = SplitDirectory(settings.showName);
    if (!AddShowExtension(settings.showName)) tooLong = true;

    // A switch typed in the second place counts as the fourth word; a real fourth word is lost.
    if (!settings.destination.Empty() && settings.destination.At(0) == '/') {
        fourthWord = settings.destination;
        settings.destination.Clear();
    }
    if (settings.destination.Empty()) DosGetCurrentDirectory(run.dos, settings.destination);
    RemoveTrailingBackslash(settings.destination);

    // Only the last character of a switch word counts: /S, S, XS and /US all give /s.
    settings.switchS = IsSwitchCharacter(thirdWord, 'S', 's') || IsSwitchCharacter(fourthWord, 'S', 's');
    settings.switchU = IsSwitchCharacter(thirdWord, 'U', 'u') || IsSwitchCharacter(fourthWord, 'U', 'u');
    settings.wordTooLong = tooLong;

    // A word that could not be held whole is no directory to change to: the argument list is
    // invalid anyway, so the set-up does not run.
    if (!settings.verifyMode && !settings.createMode && !settings.wordTooLong) {
        SetUpDirectories(run, settings.typedSourceDirectory, settings.destination, settings.pathsValid);
    }
}

}  // namespace reelpack
