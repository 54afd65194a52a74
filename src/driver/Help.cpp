/*
 * Holds the help text as a fixed table and sends it, top to bottom, to an Output that the caller
 * owns. The entries carry no line ends: each is one printed line and the Output adds the ending,
 * so the same text suits whichever ending the stream was set up with. The usage lines repeat by
 * hand the synopses that HostCommandLine.cpp puts in its error messages, so a changed option or
 * path has to be edited in both places.
 */
#include "driver/Help.h"

#include <string_view>

namespace reelpack {

namespace {

// Kept within 79 columns, as a terminal shows it.
constexpr std::string_view helpLines[] = {
    "Usage: reelpack --copy [--list] [--update] SHOW-FILE DESTINATION-DIRECTORY",
    "  or:  reelpack --verify [--list] [DIRECTORY-OR-SHOW-FILE]",
    "  or:  reelpack --create [--list] [DIRECTORY]",
    "  or:  reelpack --info [--json] SHOW-FILE",
    "  or:  reelpack [path]showname [destination-path] [/s] [/u]",
    "  or:  reelpack VERIFY [destination-path] [/s]",
    "  or:  reelpack CREATE [destination-path] [/s]",
    "  or:  reelpack --help | -h | --version",
    "Copy a slide show with every file it needs, check that a directory holds",
    "everything its shows need, build NEWSHOW.SHW from the charts of a directory,",
    "or see what a show holds.",
    "",
    "Host forms: paths are host paths, relative or absolute; a directory left out",
    "of --verify or --create is the current directory. FILE::PATH, wherever a show",
    "or directory is taken, is PATH inside the disk image or archive FILE: a DOS",
    "path with '/' or '\\', in any case (old.zip::SHOWS/Q1.SHW, floppy.img::DECK,",
    "disk.img:: for the root); a host path that exists as typed comes first.",
    "  --copy      copy SHOW-FILE and every file it needs into the destination",
    "  --verify    check every show of the directory, or only the show file given:",
    "              the safe way to see what a copy would need; writes nothing",
    "  --create    write NEWSHOW.SHW into the directory, one slide per chart",
    "  --info      print the show's description and each slide with its file,",
    "              found or missing, and a chart's type, title and linked files;",
    "              no drive lines or banner; writes nothing",
    "  --list      list each file as it is copied, checked or added (DOS: /s)",
    "  --update    refresh each slide's description from its file and write the",
    "              show back over SHOW-FILE before copying it (DOS: /u)",
    "  --json      --info only: print one JSON object (show, description, slides)",
    "  --help, -h  show this help and exit",
    "  --version   show the version and exit",
    "  --          end of the options: a path after it may begin with --",
    "The program maps its own drives for them: S: is the directory of the show (or",
    "the directory verified or created in), D: the destination. Before its",
    "messages it prints one line for each, such as \"S: = /srv/archive\"; for",
    "FILE::PATH the letter is the whole of FILE, standing in PATH. A show or chart",
    "whose name is no DOS 8.3 name is named on standard error.",
    "",
    "DOS forms: the DOS program's own command line and messages, lines ending in",
    "CR LF. Each drive letter is the host directory that REELPACK_DRIVE_A ...",
    "REELPACK_DRIVE_Z names; C: is the current directory unless REELPACK_DRIVE_C is",
    "set, and the current drive is the one whose root holds the current directory.",
    "Quote the backslashes for the shell, and use them between directories: a '/'",
    "in the show (SHOWS/Q1) or a host path in a switch's place (/media/usb) is",
    "refused. For example:",
    "  cd /srv                                  # C: is /srv",
    "  export REELPACK_DRIVE_A=/media/usb       # A: is the stick",
    "  reelpack 'C:\\ARCHIVE\\QUARTER' 'A:\\' /s   # /srv/archive/QUARTER.SHW to A:",
    "  reelpack VERIFY A:                       # is the stick complete?",
    "",
    "Exit status of the host forms:",
    "  0  --copy: \"This slide show was copied:\" and no file listed as not found",
    "     (other shows named in the report do not count); --verify: \"This",
    "     directory is complete.\"; --create: the new show was created; --info:",
    "     every file found and no error met",
    "  1  any other end of the mode (a file missing, a copy that failed, no show",
    "     to check, a show not created, any error message on the way), or output",
    "     that could not be written",
    "  2  a usage or set-up error, told in one line on standard error",
    "The DOS forms exit 0 in every case their messages tell, and 2 on a set-up",
    "error (the current directory lies on no drive, or has no DOS form there, or",
    "one of the two spellings refused above).",
    "",
    "Every message, what it means and what to do about it: man reelpack",
};

}  // namespace

// Returns nothing and checks no write; a failed one is left for the caller to find. WriteHostWords
// in HostForms.cpp asks the Output for its WriteError afterwards and turns a nonzero answer into
// exitFailure. No Run, drive or plan is needed here, which lets HostMain answer --help before
// PlanHostDrives is called.
void WriteHelp(Output& out)
{
    // The loop takes its length from the array, so a line added to the table is printed without a
    // count to change. The order of the table is the order on the screen.
    for (std::string_view line : helpLines) {
        // An escaped backslash in the table is a single character by now, so the 79 columns are
        // counted on the printed text, not on the source line.
        out.Write(line);
        // An empty entry adds no text but still ends its line, which gives the blank lines between
        // the sections.
        out.EndLine();
    }
}

}  // namespace reelpack
