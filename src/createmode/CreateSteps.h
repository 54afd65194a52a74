#pragma once

// The operations of create mode, in the order RunCreateMode calls them. They work on the run and
// on the mode's own state, both passed by reference.

#include "createmode/CreateState.h"
#include "prodfile/ShowImage.h"
#include "run/Run.h"

namespace reelpack {

inline constexpr std::string_view NewShowName = "NEWSHOW.SHW";
inline constexpr std::string_view NewShowDescription = "This is a newly created slideshow.";
inline constexpr std::string_view ChartPattern = "*.CHT";

void PrepareCreate(Run& run, CreateState& state);
bool EnterCreateDirectory(Run& run, CreateState& state);
bool CreateNewShow(Run& run, CreateState& state);
void PrintCreateHeader(Run& run, const CreateState& state);
void AddAllCharts(Run& run, CreateState& state);
// Reads the chart just found by the enumeration into `entry`. Returns false, with the failure
// reported, when the chart could not be read; such a chart gets no slide.
bool ReadChartEntry(Run& run, CreateState& state, ShowEntry& entry);
void PrintChartLine(Run& run, const ShowEntry& entry);
void AppendChartEntry(Run& run, CreateState& state, const ShowEntry& entry);
// Saves the complete show and closes it. Returns false, with the failure reported and the partly
// written file removed, when the save failed.
bool FinishNewShow(Run& run, CreateState& state);
// Puts the new show on the disk before it is announced; false (reported, the show removed) when
// the disk will not take it.
bool FlushNewShow(Run& run, const CreateState& state);

// Writes CreateDirPath, a backslash and the new show's name: how every create-mode message names
// the show.
void WriteNewShowPath(Run& run, const CreateState& state);

}  // namespace reelpack
