#pragma once

// The members of an archive as DOS sees them once the archive is unpacked onto a FAT disk: read
// once, from the headers alone, when the drive is mounted. A member's path gives its directories
// (those that paths only imply exist too); each directory keeps its entries in the archive's
// order. A member that is no plain file or directory, that climbs out of the archive with `..` or
// starts at the host's root, or whose path holds a name DOS cannot see, is not on the disk. Where
// two members give one name the later counts, in the place of the first, as unpacking the
// archive over itself would leave it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dos/Disk.h"

namespace reelpack::archive {

class ArchivePass;

struct CatalogEntry {
    FcbName name{};  // upper case, as DOS compares names
    bool isDirectory = false;
    std::size_t directory = 0;  // for a directory, its index in the catalog
    std::uint64_t member = 0;   // for a file, which header of the archive holds it (0 the first)
    std::uint32_t size = 0;
    FileTime time;
};

struct CatalogDirectory {
    std::vector<CatalogEntry> entries;      // "." and ".." first, but in the root
    std::map<FcbName, std::size_t> byName;  // the index of each name in `entries`
};

// A name or pattern as the catalog compares it: a name another system stored in lower case is the
// same name.
FcbName ComparedName(const FcbName& name);

struct Catalog {
    std::vector<CatalogDirectory> directories;  // the root first

    // The entry of that name, or null.
    const CatalogEntry* Find(std::size_t directory, const FcbName& name) const;
};

// Reads the member list from a pass that has just started. 21 when the first header cannot be
// read or the file holds no archive (ArchivePass::FirstHeader); damage further on ends the list
// there, and what it kept stays on the disk.
[[nodiscard]] DosStatus ReadCatalog(ArchivePass& pass, Catalog& catalog);

}  // namespace reelpack::archive
