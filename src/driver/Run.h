#pragma once

// All the state of one run of the program, owned by one object and passed by reference, so that a
// test builds a fresh run in one line.

#include <cstdio>

#include "copymode/CopyState.h"
#include "dos/Dos.h"
#include "driver/RunSettings.h"
#include "driver/messages/NameList.h"
#include "driver/messages/Output.h"
#include "prodfile/ShowImage.h"

namespace reelpack {

struct Run {
    explicit Run(std::FILE* sink = nullptr) : out(sink) {}

    DosServices dos;
    Output out;
    RunSettings settings;
    ReportLists lists;
    PackageFiles files;
    CopyState copy;
};

}  // namespace reelpack
