// The show loader on any show file, then a walk over its slides as the modes walk it.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "prodfile/ShowImage.h"

using namespace reelpack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A buffer of exactly the input's size, so that any read past its end is caught.
    const fuzz::Bytes input(data, data + size);
    const auto& root = fuzz::FreshScratch();
    fuzz::WriteHostFile(root / "SHOW.SHW", input);

    auto run = fuzz::AttachRun({{'C', root}}, root);
    DosInstallCriticalErrorHandler(run->dos);

    FileBlock fileBlock;
    ShowImage& image = run->files.showImage;
    LoadShowImage(run->dos, run->files, fileBlock, PathString("SHOW.SHW"), ShowAccess::ReadOnly);
    if (fileBlock.status != 0) {
        if (DosClose(run->dos, fileBlock.transfer.handle) != DosErrorInvalidHandle)
            fuzz::Violation("a failed load left the show open");
        return 0;
    }

    const int length = image.WalkLength();
    if (length < 0 || length > ShowImage::maxSlides) fuzz::Violation("walk length out of range");
    std::size_t seen = image.Description().View().size();
    for (int position = 1; position <= length; ++position) {
        const int slot = image.SlotOfPosition(position);
        if (slot == 0) continue;
        if (slot < 1 || slot > ShowImage::maxSlides) fuzz::Violation("slot out of range");
        const ShowEntryRef entry = image.Slot(slot);
        seen += entry.Name().View().size() + entry.Description().View().size();
        seen += entry.ChartType() + entry.ChartSubtype() + entry.DataBlock();
    }
    if (seen == static_cast<std::size_t>(-1)) fuzz::Violation("unreachable");
    if (DosClose(run->dos, fileBlock.transfer.handle) != 0) fuzz::Violation("a loaded show was not open");
    return 0;
}
