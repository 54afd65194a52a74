// Placeholder until the package layer lands.
#include "prodfile/ChartSummary.h"
#include "prodfile/FileNameCheck.h"
#include "prodfile/ShowImage.h"
namespace reelpack {
// The name is not looked at: every open ends with status 2, which ReportError words as "File not
// found."
bool OpenPackageFile(DosServices&, const PathString&, FileBlock& f, std::uint8_t) { f.status = 2; return false; }
bool CheckFileTag(DosServices&, bool&, FileBlock& f, FileKind) { f.status = 9; return false; }
// The destination bytes stay as they were, so a caller may use them only after a true result.
bool ReadBlocks(DosServices&, FileBlock& f, std::uint8_t*, std::uint16_t, std::uint16_t) { f.status = 6; return false; }
bool WriteBlocks(DosServices&, FileBlock& f, std::uint8_t*, std::uint16_t, std::uint16_t) { f.status = 6; return false; }
void ReadChartSummary(DosServices&, bool, FileBlock& f, ChartSummary&) { f.status = 14; }
void LoadShowImage(DosServices&, PackageFiles&, FileBlock& f, const PathString&) { f.status = 2; }
void SaveShowImage(DosServices&, PackageFiles&, FileBlock& f) { f.status = 6; }
void CreateShowFile(DosServices&, PackageFiles&, FileBlock& f, const PathString&) { f.status = 5; }
// The image, its slide count and the block's status all stay as they were.
void AppendShowEntry(PackageFiles&, FileBlock&, const ShowEntry&) {}
bool IsPlainFileName(DosServices&, DosStatus& s, const PathString&) { s = 16; return false; }
// The answer is the same for every path, an empty one included.
bool LooksLikeDirectory(const PathString&) { return true; }
}
