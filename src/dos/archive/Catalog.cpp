#include "dos/archive/Catalog.h"

#include <limits>
#include <optional>
#include <string_view>

#include "dos/archive/ArchivePass.h"

namespace reelpack::archive {

namespace {

constexpr std::size_t rootDirectory = 0;

// A search cursor keeps a position in 16 bits, as a FAT directory holds at most 65,536 entries.
constexpr std::size_t entriesPerDirectory = std::numeric_limits<std::uint16_t>::max();

// How a member's data is counted when its header gives no size (a ZIP member written to a pipe,
// with its sizes after the data): bounded pieces, never the member at once.
constexpr std::size_t countingPiece = 64 * 1024;

FcbName DotName(std::string_view dots)
{
    FcbName name{};
    name.fill(' ');
    for (std::size_t i = 0; i < dots.size(); ++i) name[i] = dots[i];
    return name;
}

// The member's path as the archive stores it. A name without a Unicode mark holds the code
// page's bytes and comes back as they are; a marked one (ZIP's and CAB's UTF-8 flag, 7z and pax
// names) comes back in UTF-8 where the host's locale cannot show it. Both are taken byte for
// byte for now: the code page's mapping of marked names to DOS's bytes goes here.
std::optional<std::string_view> MemberPath(archive_entry* entry)
{
    if (const char* path = Lib().entry_pathname(entry)) return std::string_view(path);
    if (const char* path = Lib().entry_pathname_utf8(entry)) return std::string_view(path);
    return std::nullopt;
}

// A CD image's names end in a version (";1") that DOS never showed, and a name without an
// extension in a dot that is no part of it.
std::string_view WithoutIsoVersion(std::string_view name)
{
    const std::size_t semicolon = name.rfind(';');
    if (semicolon != std::string_view::npos &&
        name.find_first_not_of("0123456789", semicolon + 1) == std::string_view::npos)
        name = name.substr(0, semicolon);
    if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
    return name;
}

// The DOS names of the member's path from the root, or nothing when it is not on the disk.
std::optional<std::vector<FcbName>> DosPathOf(std::string_view path, bool isoNames)
{
    if (path.empty() || path.front() == '/') return std::nullopt;
    std::vector<FcbName> names;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        std::string_view component = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (component.empty() || component == ".") continue;
        if (component == "..") return std::nullopt;
        if (isoNames) component = WithoutIsoVersion(component);
        const std::optional<std::string> visible = VisibleDosName(component);
        if (!visible) return std::nullopt;
        names.push_back(FcbOf(*visible));
    }
    if (names.empty()) return std::nullopt;
    return names;
}

FileTime TimeOfMember(archive_entry* entry)
{
    if (!Lib().entry_mtime_is_set(entry)) return {};
    return {static_cast<std::int64_t>(Lib().entry_mtime(entry)),
            static_cast<std::uint32_t>(Lib().entry_mtime_nsec(entry))};
}

// The size of a member whose header does not tell it, read off its data; nothing when it is
// larger than a FAT file can be.
std::optional<std::uint64_t> CountedSize(ArchivePass& pass)
{
    std::vector<std::uint8_t> piece(countingPiece);
    std::uint64_t total = 0;
    for (;;) {
        std::size_t done = 0;
        // Damage met here is met again, as a read fault, when the member is read.
        if (pass.ReadData(piece.data(), piece.size(), done) != DosOk || done == 0) return total;
        total += done;
        if (total > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
}

class CatalogBuilder {
public:
    explicit CatalogBuilder(Catalog& catalog) : catalog_(catalog)
    {
        catalog_.directories.clear();
        catalog_.directories.emplace_back();
    }

    void AddDirectory(const std::vector<FcbName>& path, const FileTime& time)
    {
        const std::optional<std::size_t> directory = Reach(path, path.size(), time);
        if (!directory) return;
        // A directory's own member gives it its time, whichever member implied it first.
        if (*directory != rootDirectory) {
            for (CatalogEntry& entry : catalog_.directories[*directory].entries)
                if (entry.name == DotName(".")) entry.time = time;
            if (CatalogEntry* own = OwnEntry(path, *directory)) own->time = time;
        }
    }

    void AddFile(const std::vector<FcbName>& path, std::uint64_t member, std::uint32_t size, const FileTime& time)
    {
        const std::optional<std::size_t> directory = Reach(path, path.size() - 1, time);
        if (!directory) return;
        CatalogEntry file;
        file.name = path.back();
        file.member = member;
        file.size = size;
        file.time = time;
        CatalogDirectory& holder = catalog_.directories[*directory];
        if (const auto known = holder.byName.find(file.name); known != holder.byName.end()) {
            // A directory is no file's to replace: unpacking leaves it, with what it holds.
            if (!holder.entries[known->second].isDirectory) holder.entries[known->second] = file;
            return;
        }
        Append(holder, file);
    }

private:
    // The directory that the first `depth` names of `path` lead to, made where only paths imply
    // it; nothing when a directory on the way is full.
    std::optional<std::size_t> Reach(const std::vector<FcbName>& path, std::size_t depth, const FileTime& time)
    {
        std::size_t directory = rootDirectory;
        for (std::size_t i = 0; i < depth; ++i) {
            CatalogDirectory& holder = catalog_.directories[directory];
            const auto known = holder.byName.find(path[i]);
            if (known != holder.byName.end() && holder.entries[known->second].isDirectory) {
                directory = holder.entries[known->second].directory;
                continue;
            }
            CatalogEntry made;
            made.name = path[i];
            made.isDirectory = true;
            made.directory = catalog_.directories.size();
            made.time = time;
            if (known != holder.byName.end()) {
                // A later directory takes the place of an earlier file of its name.
                holder.entries[known->second] = made;
            } else if (!Append(holder, made)) {
                return std::nullopt;
            }
            CatalogDirectory inner;
            CatalogEntry dot;
            dot.isDirectory = true;
            dot.time = time;
            dot.name = DotName(".");
            dot.directory = made.directory;
            inner.entries.push_back(dot);
            dot.name = DotName("..");
            dot.directory = directory;
            inner.entries.push_back(dot);
            catalog_.directories.push_back(std::move(inner));
            directory = made.directory;
        }
        return directory;
    }

    CatalogEntry* OwnEntry(const std::vector<FcbName>& path, std::size_t directory)
    {
        const std::size_t parent = catalog_.directories[directory].entries[1].directory;
        CatalogDirectory& holder = catalog_.directories[parent];
        const auto known = holder.byName.find(path.back());
        return known == holder.byName.end() ? nullptr : &holder.entries[known->second];
    }

    static bool Append(CatalogDirectory& holder, const CatalogEntry& entry)
    {
        if (holder.entries.size() >= entriesPerDirectory) return false;
        holder.byName.emplace(entry.name, holder.entries.size());
        holder.entries.push_back(entry);
        return true;
    }

    Catalog& catalog_;
};

}  // namespace

FcbName ComparedName(const FcbName& name)
{
    FcbName compared = name;
    for (char& c : compared) c = UpperCaseAscii(c);
    return compared;
}

const CatalogEntry* Catalog::Find(std::size_t directory, const FcbName& name) const
{
    const CatalogDirectory& holder = directories.at(directory);
    const auto found = holder.byName.find(ComparedName(name));
    return found == holder.byName.end() ? nullptr : &holder.entries[found->second];
}

DosStatus ReadCatalog(ArchivePass& pass, Catalog& catalog)
{
    CatalogBuilder builder(catalog);
    for (std::uint64_t member = 0;; ++member) {
        archive_entry* entry = nullptr;
        const DosStatus status = member == 0 ? pass.FirstHeader(entry) : pass.NextHeader(entry);
        if (status == DosErrorDriveNotReady) return status;
        // Damage further on ends the list where it is met.
        if (status != DosOk) return DosOk;
        const std::optional<std::string_view> path = MemberPath(entry);
        if (!path) continue;
        const bool isoNames = (pass.Format() & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ISO9660;
        const std::optional<std::vector<FcbName>> names = DosPathOf(*path, isoNames);
        if (!names) continue;
        const FileTime time = TimeOfMember(entry);
        const auto type = Lib().entry_filetype(entry);
        if (type == AE_IFDIR) {
            builder.AddDirectory(*names, time);
            continue;
        }
        // Links and devices have no bytes of their own for DOS to read.
        if (type != AE_IFREG || Lib().entry_hardlink(entry) != nullptr) continue;
        std::optional<std::uint64_t> size;
        if (Lib().entry_size_is_set(entry) && Lib().entry_size(entry) >= 0) {
            size = static_cast<std::uint64_t>(Lib().entry_size(entry));
        } else {
            size = CountedSize(pass);
        }
        if (!size || *size > std::numeric_limits<std::uint32_t>::max()) continue;
        builder.AddFile(*names, member, static_cast<std::uint32_t>(*size), time);
    }
}

}  // namespace reelpack::archive
