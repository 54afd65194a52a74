#pragma once

// All the state of one run of the program, owned by one object and passed by reference, so that a
// test builds a fresh run in one line. It sits below the modes with everything they share (the
// settings, the report lists, the output and the messages), so that no include points upwards.

#include <cstdint>
#include <cstdio>

#include "dos/Dos.h"
#include "prodfile/ShowImage.h"
#include "run/ChartReadings.h"
#include "run/CopyState.h"
#include "run/NameList.h"
#include "run/Output.h"
#include "run/RunSettings.h"

namespace reelpack {

// How the mode that ran ended, as its closing line or summary told it; the host forms turn it
// into their exit status. Set once, where that line is chosen.
enum class ModeOutcome : std::uint8_t {
    notRun,          // no mode reached its closing line (usage text, a refusal, a show not loaded)
    copyComplete,    // "This slide show was copied:"
    copyIncomplete,  // "Not all files were copied from this slide show :"
    verifyComplete,  // "This directory is complete."
    verifyMissing,   // the not-found report
    verifyNoShows,   // "There were no slideshows in this directory."
    created,         // "... NEWSHOW.SHW created."
    notCreated,      // "Unable to create: ..."
};

struct Run {
    explicit Run(std::FILE* sink = nullptr, LineEnd lineEnd = LineEnd::crLf,
                 ControlBytes controlBytes = ControlBytes::asTheyAre)
        : out(sink, lineEnd, controlBytes)
    {}

    DosServices dos;
    Output out;
    RunSettings settings;
    ReportLists lists;
    PackageFiles files;
    CopyState copy;
    ChartReadings chartReadings;
    ModeOutcome outcome = ModeOutcome::notRun;
};

}  // namespace reelpack
