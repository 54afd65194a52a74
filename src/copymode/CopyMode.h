#pragma once

// Copy mode: copies a show and every file it needs into the destination directory, and lends
// verify mode its show loading, chart inspection, look-up and not-found report.

#include <cstdint>

#include "dos/BoundedText.h"
#include "dos/Dos.h"
#include "prodfile/PackageFile.h"
#include "run/Run.h"

namespace reelpack {

// Single-file copy.
bool CopyFile(Run& run, const PathString& source, const PathString& target);
void AnnounceCopy(Run& run, PathString source, PathString target);
bool TransferData(Run& run, const PathString& target);
// Whether CloseCopyPair reports the closes that fail. A pair closed after a failure that has been
// reported already ignores them: the copy is lost either way.
enum class CloseFailures : std::uint8_t { Reported, Ignored };
void CloseCopyPair(Run& run, CloseFailures failures);
bool FindFile(Run& run, const PathString& name, FindBuffer& buffer);
bool IsHandled(const Run& run, const PathString& name);
void MarkHandled(Run& run, const PathString& name);
bool IsOtherShow(Run& run, const PathString& name);

// Names read from show and chart files are looked up only in the show's own directory: a name with
// a drive, a directory separator, or that is "." or "..", would reach outside it. Every look-up of
// such a name goes through this check; a name that fails it is "not found" with status 3.
bool IsNameInDirectory(const PathString& name);
inline constexpr DosStatus StatusNameOutsideDirectory = DosErrorPathNotFound;

// Show traversal.
bool OpenShow(Run& run, const PathString& name, FileBlock& fileBlock, ShowAccess access);
bool CopyShowFiles(Run& run);
bool CopySlide(Run& run, int position);
bool InspectSlideFile(Run& run, FindBuffer& buffer, const PathString& name);
bool CopyLinkedFiles(Run& run);
Text40 ReadFileDescription(Run& run, const PathString& name);
Text40 ReadShowDescription(Run& run);
FileKind KindFromName(const PathString& name);
bool CopyShowFile(Run& run);

// The mode and its reports.
void RunCopyMode(Run& run);
void PrintReports(Run& run);
void ReportMissing(Run& run);
void ReportOtherShows(Run& run);

}  // namespace reelpack
