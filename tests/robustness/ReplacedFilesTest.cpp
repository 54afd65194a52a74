// What a file that the program replaces keeps: a target that is a hard link to another file
// leaves that other file its bytes; a replaced file keeps its permission bits and owner; and in a
// directory that refuses new names, a file that may be written and has no other link is written
// in place, while one with another link is refused.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "SafetyTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

constexpr int Nobody = 65534;

struct StatOf {
    ino_t inode;
    mode_t mode;
    uid_t owner;
    gid_t group;
    nlink_t links;
};

StatOf Stat(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return {info.st_ino, info.st_mode & 07777u, info.st_uid, info.st_gid, info.st_nlink};
}

enum class Replaced { CopyTarget, NewShow, UpdatedShow };

struct LinkedTargetCase {
    std::string name;
    Replaced replaced;
};

void PrintTo(const LinkedTargetCase& c, std::ostream* os) { *os << c.name; }

class ReplacedFiles : public ::testing::Test, protected SafetyDrives {
protected:
    fs::path out = tree.Dir("a/OUT");
    fs::path keep = tree.Dir("a/KEEP");
};

class HardLinkedTarget : public ReplacedFiles, public ::testing::WithParamInterface<LinkedTargetCase> {};

TEST_P(HardLinkedTarget, LeavesTheOtherNameItsBytes)
{
    const LinkedTargetCase& c = GetParam();
    const std::vector<std::string> copies = WriteSmallArchive(source);
    // A description the refresh will change, so that /U really writes the show back.
    WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("ONE.PIC", 0, "Stale"), Slide("MAP.CHT", 4, "Stale"),
                                                  Slide("BIG.PIC", 0, "Stale")}));
    WriteArchiveFile(out / "C1.CHT", ChartWith("First chart", 1));
    const Bytes old = PatternBytes(5000, 77);
    fs::path replacedPath;
    fs::path otherName;
    std::vector<std::string> arguments;
    switch (c.replaced) {
    case Replaced::CopyTarget:
        replacedPath = out / "ONE.PIC";
        otherName = keep / "ONE.BAK";
        arguments = {"C:\\SHOWS\\Q1", "A:\\OUT"};
        break;
    case Replaced::NewShow:
        replacedPath = out / "NEWSHOW.SHW";
        otherName = keep / "NEWSHOW.BAK";
        arguments = {"CREATE", "A:\\OUT"};
        break;
    case Replaced::UpdatedShow:
        replacedPath = source / "Q1.SHW";
        otherName = driveC / "Q1.BAK";
        arguments = {"C:\\SHOWS\\Q1", "A:\\OUT", "/U"};
        break;
    }
    const Bytes otherBytes = c.replaced == Replaced::UpdatedShow ? ReadFileBytes(replacedPath) : old;
    if (c.replaced != Replaced::UpdatedShow) WriteArchiveFile(replacedPath, old);
    fs::create_hard_link(replacedPath, otherName);

    const BinaryResult result = RunReelPack(InvocationOn(driveC, driveA, arguments));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    const bool complete = result.out.ends_with(Lines(CopyClosingLines(true))) || result.out.ends_with(" created.\r\n");
    EXPECT_TRUE(complete) << result.out;

    EXPECT_EQ(ReadFileBytes(otherName), otherBytes) << "the other name was written through";
    EXPECT_NE(ReadFileBytes(replacedPath), otherBytes) << "the target was not replaced";
    if (c.replaced == Replaced::CopyTarget) {
        EXPECT_EQ(ReadFileBytes(replacedPath), ReadFileBytes(source / "ONE.PIC"));
    }
    if (c.replaced == Replaced::UpdatedShow) {
        // Only the fixed part is written back; the bytes after it are the old show's.
        const Bytes now = ReadFileBytes(replacedPath);
        ASSERT_EQ(now.size(), otherBytes.size());
        EXPECT_TRUE(std::equal(now.begin() + 8192, now.end(), otherBytes.begin() + 8192));
        EXPECT_EQ(ReadFileBytes(out / "Q1.SHW"), now);
    }
    EXPECT_EQ(Stat(otherName).links, 1u);
}

INSTANTIATE_TEST_SUITE_P(Targets, HardLinkedTarget,
                         ::testing::Values(LinkedTargetCase{"CopyTarget", Replaced::CopyTarget},
                                           LinkedTargetCase{"NewShow", Replaced::NewShow},
                                           LinkedTargetCase{"UpdatedShow", Replaced::UpdatedShow}),
                         [](const ::testing::TestParamInfo<LinkedTargetCase>& param) { return param.param.name; });

TEST_F(ReplacedFiles, AReplacedFileKeepsItsPermissionBitsAndOwner)
{
    WriteSmallArchive(source);
    WriteArchiveFile(source / "Q1.SHW",
                     ShowWith({Slide("ONE.PIC", 0, "Stale"), Slide("MAP.CHT", 4), Slide("BIG.PIC")}));
    WriteArchiveFile(out / "ONE.PIC", PatternBytes(10, 7));
    WriteArchiveFile(out / "C1.CHT", ChartWith("First chart", 1));
    WriteArchiveFile(out / "NEWSHOW.SHW", PatternBytes(10, 7));
    const std::vector<fs::path> replaced = {out / "ONE.PIC", out / "NEWSHOW.SHW", source / "Q1.SHW"};
    // Unusual bits, and another owner where the tests may give files away.
    const bool root = geteuid() == 0;
    for (const fs::path& path : replaced) {
        ASSERT_EQ(chmod(path.c_str(), 02640), 0);
        if (root) {
            ASSERT_EQ(chown(path.c_str(), Nobody, Nobody), 0);
        }
    }
    const std::vector<StatOf> before = {Stat(replaced[0]), Stat(replaced[1]), Stat(replaced[2])};

    EXPECT_TRUE(RunReelPack(InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT", "/U"}))
                    .out.ends_with(Lines(CopyClosingLines(true))));
    EXPECT_TRUE(RunReelPack(InvocationOn(driveC, driveA, {"CREATE", "A:\\OUT"})).out.ends_with(" created.\r\n"));
    EXPECT_EQ(ReadFileBytes(out / "ONE.PIC"), ReadFileBytes(source / "ONE.PIC"));
    EXPECT_EQ(fs::file_size(out / "NEWSHOW.SHW"), 8192u);
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        SCOPED_TRACE(replaced[i].filename().string());
        const StatOf after = Stat(replaced[i]);
        // A copy is no more open than its source (0644 here, so the old 02640 loses the bit that
        // only the old file had); the new show and the written-back show are copies of nothing.
        EXPECT_EQ(after.mode, i == 0 ? (before[i].mode & 0644) : before[i].mode);
        EXPECT_EQ(after.owner, before[i].owner);
        EXPECT_EQ(after.group, before[i].group);
    }
}

// Copies are readable by no one their sources are not readable by: a source's read and write bits,
// the owner's added, through the creation mask for a new copy, and over the old bits for a
// replaced one.
TEST_F(ReplacedFiles, ACopyIsNoMoreOpenThanItsSource)
{
    WriteSmallArchive(source);
    WriteArchiveFile(out / "BIG.PIC", PatternBytes(10, 7));
    ASSERT_EQ(chmod((out / "BIG.PIC").c_str(), 0664), 0);
    struct Case {
        const char* name;
        mode_t source;
        mode_t copy;
    };
    const Case cases[] = {
        {"ONE.PIC", 0600, 0600},                          // private stays private
        {"SYM.SYM", 0444, 0644},                          // read-only gives an ordinary copy, as on DOS
        {"MAP.CHT", 0640, 0640}, {"Q1.SHW", 0755, 0644},  // no execute bit, and the mask's narrowing
        {"BIG.PIC", 0600, 0600},                          // replacing a 0664 file narrows it
    };
    for (const Case& c : cases) ASSERT_EQ(chmod((source / c.name).c_str(), c.source), 0);
    const mode_t previousMask = umask(027);
    const BinaryResult result = RunReelPack(InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT"}));
    umask(previousMask);
    EXPECT_TRUE(result.out.ends_with(Lines(CopyClosingLines(true)))) << result.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new copies go through the mask (027); the replaced file keeps its old bits so narrowed.
        const mode_t expected = std::string(c.name) == "BIG.PIC" ? c.copy : (c.copy & ~mode_t{027});
        EXPECT_EQ(Stat(out / c.name).mode, expected);
        EXPECT_EQ(ReadFileBytes(out / c.name), ReadFileBytes(source / c.name));
    }
}

// A replacement that does not fit beside the file it replaces, but would have fitted where that
// file stands, as DOS wrote it, takes the old file's place when it runs out of room and goes on
// there; a file with another link frees nothing so, and keeps its old bytes.
TEST_F(ReplacedFiles, AReplacementThatFitsWhereTheOldFileStandsFits)
{
    const fs::path onScratch = OutOnScratchDrive(96);
    if (!fs::exists(onScratch)) GTEST_SKIP() << "no small file system can be mounted here";
    constexpr std::size_t size = 60 * 1024;
    WriteSmallArchive(source, size);
    WriteArchiveFile(out / "BIG.PIC", PatternBytes(size, 9));
    WriteArchiveFile(out / "Q1.SHW", PatternBytes(100, 9));
    const BinaryResult result = RunReelPack(InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT"}));
    EXPECT_TRUE(result.out.ends_with(Lines(CopyClosingLines(true)))) << result.out;
    EXPECT_EQ(ReadFileBytes(out / "BIG.PIC"), ReadFileBytes(source / "BIG.PIC"));
    EXPECT_EQ(TemporaryFilesUnder(out), std::vector<std::string>{});

    // Held by a second name, the old file stays, so the new one has no room and the copy fails.
    WriteArchiveFile(out / "BIG.PIC", PatternBytes(size, 9));
    fs::create_hard_link(out / "BIG.PIC", out / "BIG.BAK");
    const BinaryResult linked = RunReelPack(InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT"}));
    EXPECT_NE(linked.out.find("Slide Show not completely transferred."), std::string::npos) << linked.out;
    EXPECT_EQ(ReadFileBytes(out / "BIG.BAK"), PatternBytes(size, 9));
}

// A replaced file keeps its extended attributes, its access control list among them.
TEST_F(ReplacedFiles, AReplacedFileKeepsItsExtendedAttributesAndItsAccessControlList)
{
    WriteSmallArchive(source);
    const fs::path target = out / "ONE.PIC";
    WriteArchiveFile(target, PatternBytes(10, 7));
    ASSERT_EQ(chmod(target.c_str(), 0664), 0);
    // A source as open as the target, so that nothing is narrowed (which would narrow the list's
    // mask too).
    ASSERT_EQ(chmod((source / "ONE.PIC").c_str(), 0664), 0);
    const std::string note = "kept by the archive";
    if (setxattr(target.c_str(), "user.note", note.data(), note.size(), 0) != 0) {
        GTEST_SKIP() << "the file system takes no extended attributes here";
    }
    // An access control list in the host's own format: owner rw, user 4242 rw, group r, mask rw,
    // others r. Each entry is a tag, permissions and an id, little-endian.
    Bytes acl = {2, 0, 0, 0};
    const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        for (int shift = 0; shift < 16; shift += 8) acl.push_back(static_cast<std::uint8_t>(tag >> shift));
        for (int shift = 0; shift < 16; shift += 8) acl.push_back(static_cast<std::uint8_t>(permissions >> shift));
        for (int shift = 0; shift < 32; shift += 8) acl.push_back(static_cast<std::uint8_t>(id >> shift));
    };
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x02, 6, 4242);
    entry(0x04, 4, 0xFFFFFFFF);
    entry(0x10, 6, 0xFFFFFFFF);
    entry(0x20, 4, 0xFFFFFFFF);
    const bool withAcl = setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    const auto attribute = [&](const char* name) {
        std::vector<char> value(256);
        const ssize_t length = getxattr(target.c_str(), name, value.data(), value.size());
        value.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
        return value;
    };
    const std::vector<char> aclBefore = attribute("system.posix_acl_access");
    const ino_t inodeBefore = Stat(target).inode;

    const BinaryResult result = RunReelPack(InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT"}));
    EXPECT_TRUE(result.out.ends_with(Lines(CopyClosingLines(true)))) << result.out;
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source / "ONE.PIC"));
    EXPECT_NE(Stat(target).inode, inodeBefore) << "the file was not replaced";
    const std::vector<char> kept = attribute("user.note");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), note);
    if (withAcl) {
        EXPECT_EQ(attribute("system.posix_acl_access"), aclBefore);
    }
}

// The destination belongs to root and only its files may be written by the user: no temporary
// file can be made beside them, so each is written where it stands, as DOS wrote it; one that has
// another link would change that other file too and is refused, and so is a new name (SYM.SYM,
// which a chart's linked file is copied only when the destination lacks).
TEST_F(ReplacedFiles, WhereTheDirectoryRefusesNewNamesAFileIsWrittenInPlace)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
    const std::vector<std::string> copies = WriteSmallArchive(source);
    std::vector<std::string> replaced;
    for (const std::string& name : copies) {
        if (name != "SYM.SYM") replaced.push_back(name);
    }
    for (const std::string& name : replaced) WriteArchiveFile(out / name, PatternBytes(50, 9));
    const Bytes linkedBytes = PatternBytes(60, 10);
    WriteArchiveFile(out / "BIG.PIC", linkedBytes);
    fs::create_hard_link(out / "BIG.PIC", keep / "BIG.PIC");
    for (const fs::path& directory : {tree.Root(), driveC, source, driveA, keep})
        fs::permissions(directory, fs::perms::all);
    fs::permissions(out, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    for (const auto& entry : fs::directory_iterator(out)) ASSERT_EQ(chown(entry.path().c_str(), Nobody, Nobody), 0);
    std::map<std::string, ino_t> inodes;
    for (const std::string& name : replaced) inodes[name] = Stat(out / name).inode;

    BinaryInvocation invocation = InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT", "/S"});
    invocation.runAsUser = Nobody;
    invocation.runAsGroup = Nobody;
    const BinaryResult result = RunReelPack(invocation);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              Printed({"", CopyingLine("ONE.PIC"), CopyingLine("SYM.SYM"), "Can't access file.", CopyingLine("MAP.CHT"),
                       CopyingLine("BIG.PIC"), "Can't access file.", CopyingLine("Q1.SHW"), "", "",
                       "Not all files were copied from this slide show :", "", "      Q1.SHW", ""}));
    for (const std::string& name : replaced) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Stat(out / name).inode, inodes[name]) << "not written in place";
        if (name != "BIG.PIC") {
            EXPECT_EQ(ReadFileBytes(out / name), ReadFileBytes(source / name));
        }
    }
    EXPECT_EQ(ReadFileBytes(out / "BIG.PIC"), linkedBytes);
    EXPECT_EQ(ReadFileBytes(keep / "BIG.PIC"), linkedBytes);
    EXPECT_FALSE(Exists(out / "SYM.SYM"));
    EXPECT_EQ(TemporaryFilesUnder(out), std::vector<std::string>{});
}

}  // namespace
}  // namespace reelpack::testing
