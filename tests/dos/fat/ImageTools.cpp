/*
 * Builds FAT images with the host's command-line tools, fills and inspects them the same way, and
 * supplies names and contents for tests to compare. Tools run through RunTool, which merely
 * reports the exit code; Require turns a nonzero one into an exception where the step has to work.
 * MakeImage comes first, as it sets the path and volume offset from which the TestImage methods
 * build their arguments.
 */
#include "dos/fat/ImageTools.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "dos/fat/Partitions.h"

namespace reelpack::testing::fatimages {

namespace {

// Puts an argument in single quotes for the shell, where nothing but the quote itself is special.
// Each quote closes the string, adds an escaped one and reopens it: it's becomes 'it'\''s'.
std::string Quoted(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Asks through RunTool so that the search covers the same extended PATH with which the tools run
// later.
bool OnPath(std::string_view tool)
{
    return RunTool({"sh", "-c", "command -v " + std::string(tool) + " >/dev/null 2>&1"}).exitCode == 0;
}

void Require(const ToolRun& run, std::string_view what)
{
    if (run.exitCode != 0) throw std::runtime_error(std::string(what) + " failed:\n" + run.output);
}

constexpr std::uint64_t sector = 512;

}  // namespace

std::string MissingTools()
{
    std::string missing;
    for (const char* tool : {"mkfs.fat", "fsck.fat", "mcopy", "mdir", "mmd", "mattrib"})
        if (!OnPath(tool)) missing += std::string(missing.empty() ? "" : " ") + tool;
    return missing;
}

// Gathers the output to its end before pclose waits for the exit. The sbin directories are
// appended because mkfs.fat and fsck.fat often live there, outside a plain user's PATH. A pipe
// that cannot be opened leaves exitCode at -1, which counts as failure.
ToolRun RunTool(const std::vector<std::string>& arguments)
{
    // mtools checks that a volume's geometry fits a real drive; an image has none.
    std::string command = "PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0";
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    command += " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string NameOf(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Floppy12: return "Floppy12";
    case ImageKind::Disk16: return "Disk16";
    case ImageKind::Disk32: return "Disk32";
    case ImageKind::Partitioned16: return "Partitioned16";
    }
    return "?";
}

std::vector<ImageKind> AllImageKinds()
{
    return {ImageKind::Floppy12, ImageKind::Disk16, ImageKind::Disk32, ImageKind::Partitioned16};
}

// For the partitioned image, 4096 sectors of 512 bytes give the suffix @@2097152, the byte offset
// mtools expects.
std::string TestImage::MtoolsImage() const
{
    return volumeOffset == 0 ? file.string() : file.string() + "@@" + std::to_string(volumeOffset);
}

void TestImage::Put(const fs::path& hostFile, std::string_view dosPath) const
{
    // -o overwrites an existing DOS file without asking; a prompt would have nobody to answer it.
    Require(RunTool({"mcopy", "-o", "-i", MtoolsImage(), hostFile.string(), "::" + std::string(dosPath)}),
            "mcopy onto the image");
}

void TestImage::Put(const TempTree& tree, std::string_view dosPath, const Bytes& bytes) const
{
    const fs::path host = tree.Path("put.tmp");
    WriteFileBytes(host, bytes);
    Put(host, dosPath);
    fs::remove(host);
}

void TestImage::MakeDirectory(std::string_view dosPath) const
{
    Require(RunTool({"mmd", "-i", MtoolsImage(), "::" + std::string(dosPath)}), "mmd");
}

void TestImage::SetAttributes(std::string_view dosPath, std::string_view flags) const
{
    Require(RunTool({"mattrib", "-i", MtoolsImage(), std::string(flags), "::" + std::string(dosPath)}), "mattrib");
}

Bytes TestImage::Get(const TempTree& tree, std::string_view dosPath) const
{
    const fs::path host = tree.Path("got.tmp");
    fs::remove(host);
    Require(RunTool({"mcopy", "-n", "-i", MtoolsImage(), "::" + std::string(dosPath), host.string()}),
            "mcopy off the image");
    Bytes bytes = ReadFileBytes(host);
    fs::remove(host);
    return bytes;
}

bool TestImage::Has(std::string_view dosPath) const
{
    return RunTool({"mdir", "-b", "-i", MtoolsImage(), "::" + std::string(dosPath)}).exitCode == 0;
}

std::string TestImage::Listing(std::string_view dosPath) const
{
    const ToolRun run = RunTool({"mdir", "-i", MtoolsImage(), "::" + std::string(dosPath)});
    Require(run, "mdir");
    return run.output;
}

// The exit code is handed back rather than passed to Require, since fsck.fat also exits nonzero
// for findings that a test may accept.
ToolRun TestImage::Check(const TempTree& tree) const
{
    if (volumeOffset == 0) return RunTool({"fsck.fat", "-n", file.string()});
    // fsck.fat checks a whole file; the partition is checked as a copy of its own.
    const fs::path volume = tree.Path("partition.tmp");
    {
        // The block ends before fsck.fat runs, so that the streams' destructors have flushed and
        // closed the copy.
        std::ifstream in(file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(volumeOffset));
        std::vector<char> bytes(static_cast<std::size_t>(volumeSize));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ofstream out(volume, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ToolRun run = RunTool({"fsck.fat", "-n", volume.string()});
    fs::remove(volume);
    return run;
}

// Matches each line by itself and returns those that fit no pattern, in their order. The summary
// pattern is anchored at its end only, because fsck.fat puts the image's path in front.
std::vector<std::string> FindingsACutMayNotLeave(const std::string& fsckOutput)
{
    static const std::regex allowed[] = {
        std::regex(R"(^fsck\.fat )"),
        std::regex(R"(: \d+ files, \d+/\d+ clusters$)"),
        std::regex(R"(^Reclaimed \d+ unused clusters? \(\d+ bytes\)\.?$)"),
        std::regex(R"(^FATs differ but appear to be intact\.$)"),
        std::regex(R"(^\s+Using first FAT\.$)"),
        std::regex(R"(^Free cluster summary wrong \(\d+ vs\. really \d+\)$)"),
        std::regex(R"(^\s+Auto-correcting\.$)"),
        std::regex(R"(^Orphaned long file name part)"),
        std::regex(R"(^\s+Auto-deleting\.$)"),
        std::regex(R"(^Leaving filesystem unchanged\.$)"),
        std::regex(R"(^\s*$)"),
    };
    std::vector<std::string> findings;
    std::istringstream lines(fsckOutput);
    for (std::string line; std::getline(lines, line);) {
        const bool isAllowed = std::any_of(std::begin(allowed), std::end(allowed),
                                           [&](const std::regex& pattern) { return std::regex_search(line, pattern); });
        if (!isAllowed) findings.push_back(line);
    }
    return findings;
}

void WritePartitionTable(const fs::path& image, const std::vector<PartitionEntry>& entries)
{
    // Starts from zeros, so unused slots keep type 0; entries beyond partitionEntryCount are
    // ignored.
    Bytes mbr(sector, 0);
    for (std::size_t index = 0; index < entries.size() && index < fat::partitionEntryCount; ++index) {
        const std::size_t at = fat::offsetOfPartitionTable + index * fat::partitionEntrySize;
        setU8At(mbr, at + fat::offsetOfPartitionType, entries[index].type);
        setU32At(mbr, at + fat::offsetOfPartitionStart, entries[index].startSector);
        setU32At(mbr, at + fat::offsetOfPartitionSectors, entries[index].sectors);
    }
    setU16At(mbr, fat::offsetOfBootSignature, fat::bootSignature);
    // Opening for both in and out keeps the file's contents; out alone would truncate it and lose
    // the volumes already made. Only the first 512 bytes are replaced.
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    file.write(reinterpret_cast<const char*>(mbr.data()), static_cast<std::streamsize>(mbr.size()));
}

TestImage MakeImage(const TempTree& tree, ImageKind kind, std::string_view name)
{
    TestImage image;
    image.file = tree.Path(name);
    image.kind = kind;
    // mkfs.fat -C refuses a file that already exists, and one test may make several images under
    // the default name.
    fs::remove(image.file);
    const std::string path = image.file.string();
    switch (kind) {
    case ImageKind::Floppy12:
        // mkfs.fat counts the size in blocks of 1024 bytes: 1440 gives 1474560 bytes, or 2880
        // sectors. The fixed -i replaces a volume serial that would change with the time of the
        // run.
        Require(RunTool({"mkfs.fat", "-C", "-F", "12", "-i", "1234ABCD", path, "1440"}), "mkfs.fat");
        break;
    case ImageKind::Disk16:
        Require(RunTool({"mkfs.fat", "-C", "-F", "16", "-i", "1234ABCD", path, "32768"}), "mkfs.fat");
        break;
    case ImageKind::Disk32:
        // 36000 blocks are 72000 sectors. With one sector per cluster, the space left after the
        // FATs still holds more than the 65525 clusters at which FAT32 begins.
        Require(RunTool({"mkfs.fat", "-C", "-F", "32", "-s", "1", "-i", "1234ABCD", path, "36000"}), "mkfs.fat");
        break;
    case ImageKind::Partitioned16: {
        // A Linux partition first, so that "the first FAT partition" is not simply the first.
        const std::vector<PartitionEntry> table = {{0x83, 2048, 2048}, {0x06, 4096, 65536}, {0x01, 69632, 2880}};
        {
            std::ofstream create(image.file, std::ios::binary);
        }
        // The partitions adjoin: 2048 + 2048 = 4096, 4096 + 65536 = 69632, and the last ends at
        // 72512, the file's length in sectors. --offset takes sectors while the size takes
        // 1024-byte blocks, so 65536 becomes 32768 and 2880 becomes 1440; the table and these
        // calls must change together.
        fs::resize_file(image.file, (69632 + 2880) * sector);
        Require(RunTool({"mkfs.fat", "-F", "16", "--offset", "4096", "-i", "1234ABCD", path, "32768"}), "mkfs.fat");
        Require(RunTool({"mkfs.fat", "-F", "12", "--offset", "69632", "-i", "5678ABCD", path, "1440"}), "mkfs.fat");
        WritePartitionTable(image.file, table);
        // The TestImage methods work on the FAT16 partition alone; the FAT12 one stays empty.
        image.volumeOffset = 4096 * sector;
        image.volumeSize = 65536 * sector;
        return image;
    }
    }
    image.volumeSize = fs::file_size(image.file);
    return image;
}

// Splits at the first dot and pads with blanks. Longer parts are cut, so LONGFILENAME.TEXT becomes
// LONGFILETEX, and letters keep their case, so callers give names in capitals.
fat::EntryName StoredName(std::string_view name)
{
    fat::EntryName stored;
    stored.fill(' ');
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    for (std::size_t i = 0; i < base.size() && i < 8; ++i) stored[i] = static_cast<std::uint8_t>(base[i]);
    for (std::size_t i = 0; i < extension.size() && i < 3; ++i) stored[8 + i] = static_cast<std::uint8_t>(extension[i]);
    return stored;
}

std::string ShownName(const fat::EntryName& name)
{
    std::string base(name.begin(), name.begin() + 8);
    std::string extension(name.begin() + 8, name.end());
    // For an all-blank part find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the
    // whole part.
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    return extension.empty() ? base : base + "." + extension;
}

// A linear congruential generator in wrapping 32-bit arithmetic: the same size and seed give the
// same bytes on every run. Bits 16 to 23 are taken because the lowest bits of such a generator
// repeat after a few steps.
Bytes Pattern(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

}  // namespace reelpack::testing::fatimages
