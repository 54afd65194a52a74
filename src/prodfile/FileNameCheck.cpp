#include "prodfile/FileNameCheck.h"

#include "prodfile/PackageFile.h"

namespace reelpack {

bool LooksLikeDirectory(const PathString& path)
{
    if (path.Empty()) return true;
    if (path.Length() == 2 && path.At(1) == ':') return true;
    return path.Last() == '\\' || path.Last() == '/';
}

bool IsPlainFileName(DosServices& dos, DosStatus& status, const PathString& name)
{
    status = StatusIsDirectory;
    // Path syntax is refused before any search, since a search would take it for the directory
    // it names.
    if (name.Empty() || name == ".." || name == "\\" || LooksLikeDirectory(name)) return false;

    // The search matches directories too, which is exactly what must be told apart here.
    FindBuffer found;
    status = DosFindFirst(dos, name, found);
    if (status == DosOk && found.IsDirectory()) status = StatusIsDirectory;
    return status == DosOk || status == DosErrorFileNotFound;
}

}  // namespace reelpack
