/*
 * Makes archives with the host's own command-line tools and reads them back through the Disk
 * interface, for the archive tests. Pack builds a shell command for a kind and runs it through
 * RunShell, and ToolFor tells beforehand whether the program is installed. Mount then opens the
 * result as a disk, which Listing and ReadWhole walk through to the end.
 */
#include "dos/archive/ArchiveTools.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "dos/archive/ArchiveDrive.h"

namespace reelpack::testing::archives {

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// ToolFor looks for this program, so it must stay the same one that Pack runs for the kind.
std::string Command(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Zip: return "zip";
    case ArchiveKind::Lha: return "lha";
    case ArchiveKind::SevenZip: return "7zz";
    case ArchiveKind::Cab: return "gcab";
    case ArchiveKind::Tar:
    case ArchiveKind::TarGzip:
    case ArchiveKind::TarXz: return "bsdtar";
    case ArchiveKind::Iso: return "genisoimage";
    }
    return "";
}

}  // namespace

std::string KindName(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Zip: return "Zip";
    case ArchiveKind::Lha: return "Lha";
    case ArchiveKind::SevenZip: return "SevenZip";
    case ArchiveKind::Cab: return "Cab";
    case ArchiveKind::Tar: return "Tar";
    case ArchiveKind::TarGzip: return "TarGzip";
    case ArchiveKind::TarXz: return "TarXz";
    case ArchiveKind::Iso: return "Iso";
    }
    return "";
}

std::vector<ArchiveKind> EveryKind()
{
    // Kept by hand: a new kind is tested only once it is added here.
    return {ArchiveKind::Zip, ArchiveKind::Lha,     ArchiveKind::SevenZip, ArchiveKind::Cab,
            ArchiveKind::Tar, ArchiveKind::TarGzip, ArchiveKind::TarXz,    ArchiveKind::Iso};
}

int RunShell(const std::string& command, std::string& output)
{
    output.clear();
    // The redirection brings error messages into the output too. In a chain joined by && it covers
    // only the last command.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 4096> chunk{};
    while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), got);
    // The output has been read to its end by now, so the command cannot be stuck on a full pipe
    // while pclose waits for it.
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ToolFor(ArchiveKind kind)
{
    std::string output;
    return RunShell("command -v " + Command(kind), output) == 0;
}

std::optional<std::string> Pack(ArchiveKind kind, const fs::path& from, const std::vector<std::string>& members,
                                const fs::path& archive, const std::vector<std::string>& options)
{
    // The command changes directory first, so members are relative to `from` and the archive's
    // path should be absolute.
    std::string command = "cd " + Quoted(from.string()) + " && ";
    switch (kind) {
    case ArchiveKind::Zip: command += "zip -q"; break;
    case ArchiveKind::Lha: command += "lha aq"; break;
    case ArchiveKind::SevenZip: command += "7zz a -bd -bso0"; break;
    case ArchiveKind::Cab: command += "gcab -c"; break;
    case ArchiveKind::Tar: command += "bsdtar -c"; break;
    case ArchiveKind::TarGzip: command += "bsdtar -cz"; break;
    case ArchiveKind::TarXz: command += "bsdtar -cJ"; break;
    case ArchiveKind::Iso: command += "genisoimage -quiet"; break;
    }
    for (const std::string& option : options) command += " " + Quoted(option);
    // An ISO image takes the whole directory; `members` is not used.
    if (kind == ArchiveKind::Iso) {
        command += " -o " + Quoted(archive.string()) + " .";
    } else {
        // The -f option takes the next word as the archive, so it must come after all the other
        // options.
        if (Command(kind) == "bsdtar") command += " -f";
        command += " " + Quoted(archive.string());
        for (const std::string& member : members) command += " " + Quoted(member);
    }
    std::string output;
    if (RunShell(command, output) != 0) return command + ": " + output;
    return std::nullopt;
}

MountedDisk Mount(const fs::path& archive)
{
    MountedDisk mounted;
    mounted.disk = OpenArchiveDrive(archive.string(), mounted.status);
    return mounted;
}

std::vector<std::string> Listing(Disk& disk, const DirectoryNames& directory)
{
    std::vector<std::string> names;
    SearchCursor cursor;
    FcbName everything{};
    // Question marks in all places match every name.
    everything.fill('?');
    DiskEntry entry;
    while (disk.FindNext(directory, everything, cursor, entry) == DosOk) names.push_back(DosNameOf(entry.name));
    return names;
}

// Needs a piece above zero, since a read of no bytes counts as the end. On an error, `bytes` keeps
// what was read before it.
DosStatus ReadWhole(DiskFile& file, Bytes& bytes, std::size_t piece)
{
    bytes.clear();
    std::vector<std::uint8_t> buffer(piece);
    for (;;) {
        std::size_t done = 0;
        if (const DosStatus status = file.Read(buffer, done); status != DosOk) return status;
        if (done == 0) return DosOk;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(done));
    }
}

}  // namespace reelpack::testing::archives
