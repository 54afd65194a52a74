// Runs cut off by a signal at many points of a copy and of a create over an existing show. Each
// name in the destination then holds its old file or the whole new one, never a part; the run
// ends by that signal; an interrupt or a termination leaves no temporary file, a kill leaves only
// temporary files that no DOS search sees (where files are written unnamed, at most the one of a
// replacement struck between its link and its rename, and that one whole); VERIFY tells the
// truth about what is there, and a run again afterwards ends whole.
//
// A signal is sent when the run's output shows a given line (each line reaches the output as it
// is finished), a little after: with /S the line "Copying X ..." comes just before X is copied,
// and a large X keeps the run inside its copy for a while. The share of runs really cut off in
// the middle is printed, as a measure of what the test saw.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SafetyTree.h"
#include "run/Run.h"
#include "support/FilesBeingWritten.h"
#include "support/RunFixture.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

struct KillPoint {
    std::string afterText;
    long delayMicroseconds;
};

// The files a DOS search of `directory` (A:\OUT, say) finds, as a fresh run would see them (not
// `.` and `..`).
std::set<std::string> SeenByDosSearch(const fs::path& driveC, const fs::path& driveA, const std::string& directory)
{
    auto run = MakeAttachedRun({{'C', driveC}, {'A', driveA}}, driveC);
    std::set<std::string> names;
    FindBuffer buffer;
    DosStatus status = DosFindFirst(run->dos, PathString(directory + "\\*.*"), buffer);
    while (status == DosOk) {
        if (!buffer.IsDirectory()) names.insert(std::string(textAt<12>(buffer.bytes, FindBuffer::nameOffset).View()));
        status = DosFind(run->dos, false, PathString(), buffer);
    }
    return names;
}

// The names of the directory that DOS can see (no temporary names among them), and the others.
void SplitEntries(const fs::path& directory, std::set<std::string>& visible, std::set<std::string>& temporary)
{
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        (name.starts_with(".reelpack-") ? temporary : visible).insert(name);
    }
}

std::string SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT: return "Interrupt";
    case SIGTERM: return "Termination";
    case SIGKILL: return "Kill";
    default: return "Signal" + std::to_string(signalNumber);
    }
}

class SignalCutoff : public ::testing::TestWithParam<int>, protected SafetyDrives {
protected:
    int Signal() const { return GetParam(); }
    bool Caught() const { return Signal() != SIGKILL; }

    // What every cut-off run must leave: the run ended by the signal (or, sent too late, ended
    // by itself), and temporary files only where a kill gives no chance to remove them. Returns
    // true when the run was cut off in the middle: after its first line of progress, before its
    // closing line. `directory` is where the run writes, `dosDirectory` its DOS name.
    bool CheckCutOff(const BinaryResult& result, const fs::path& directory, const std::string& dosDirectory,
                     const std::string& progress, const std::string& closing, std::set<std::string>& visible)
    {
        EXPECT_FALSE(result.timedOut);
        std::set<std::string> temporary;
        SplitEntries(directory, visible, temporary);
        if (result.endingSignal == 0) {
            EXPECT_EQ(result.exitCode, 0) << result.out;
            EXPECT_NE(result.out.find(closing), std::string::npos) << result.out;
            EXPECT_TRUE(temporary.empty());
            return false;
        }
        EXPECT_EQ(result.endingSignal, Signal());
        if (Caught()) {
            EXPECT_EQ(temporary, std::set<std::string>{}) << "an interrupted run removes its temporary files";
        }
        if (!Caught() && UnnamedFilesIn(directory)) {
            // Files are written unnamed, so a kill leaves a temporary name only where it struck a
            // replacement between its link and its rename, and that file is whole.
            EXPECT_LE(temporary.size(), 1u) << "a killed run left temporary files";
            for (const std::string& name : temporary) {
                const Bytes left = ReadLargeFile(directory / name);
                EXPECT_TRUE(std::find(wholeReplacements.begin(), wholeReplacements.end(), left) !=
                            wholeReplacements.end())
                    << name << " is no whole replacement";
            }
        }
        // Every name here is a DOS name in upper case, so a search finds exactly the visible ones.
        EXPECT_EQ(SeenByDosSearch(driveC, driveA, dosDirectory), visible) << "a temporary file is seen by a DOS search";
        // A kill inside a file's writing leaves its temporary file: the count shows how often the
        // signal struck there.
        if (!temporary.empty()) ++cutOffInsideAFile;
        return result.out.find(progress) != std::string::npos && result.out.find(closing) == std::string::npos;
    }

    void Report(const char* what, int cutOffMidRun, int tries, const char* where = "mid-run")
    {
        std::printf("[ share    ] %s, %s: %d of %d runs cut off %s", what, SignalName(Signal()).c_str(), cutOffMidRun,
                    tries, where);
        if (!Caught()) std::printf(", %d of them inside the writing of a file", cutOffInsideAFile);
        std::printf("\n");
        // A test that never strikes inside a run proves nothing.
        EXPECT_GE(cutOffMidRun * 2, tries) << "too few runs were cut off in the middle";
    }

    fs::path out = OutOnScratchDrive(64 * 1024);
    int cutOffInsideAFile = 0;
    // The new contents of the files a run replaces.
    std::vector<Bytes> wholeReplacements;
};

// A show of 18 slides, every third one a large picture, and two map charts that link two symbol
// files each: 23 files in all, the show last.
std::vector<std::string> WriteLargeArchive(const fs::path& source)
{
    std::vector<SlideSpec> slides;
    std::vector<std::string> names;
    for (int i = 1; i <= 18; ++i) {
        char name[13];
        if (i == 6 || i == 12) {
            std::snprintf(name, sizeof name, "MAP%02d.CHT", i);
            const std::string first = "S" + std::to_string(i) + "A.SYM";
            const std::string second = "S" + std::to_string(i) + "B.SYM";
            WriteArchiveFile(source / first, PatternBytes(5000, static_cast<std::uint8_t>(i)));
            WriteArchiveFile(source / second, PatternBytes(300000, static_cast<std::uint8_t>(i + 1)));
            WriteArchiveFile(source / name, ChartWith("Map " + std::to_string(i), 4, {first, second}));
            slides.push_back(Slide(name, 4));
            names.insert(names.end(), {first, second});
        } else {
            std::snprintf(name, sizeof name, "P%02d.PIC", i);
            const std::size_t size = i % 3 == 0 ? 700000 + 1000 * static_cast<std::size_t>(i) : 3000;
            WriteArchiveFile(source / name, PatternBytes(size, static_cast<std::uint8_t>(i)));
            slides.push_back(Slide(name));
        }
        names.push_back(name);
    }
    WriteArchiveFile(source / "Q1.SHW", ShowWith(slides, 2048, "Review"));
    names.push_back("Q1.SHW");
    return names;
}

// The destination as each try finds it: an older copy of the show (the same slides, another
// description) and older versions of two slides, one of them large.
std::map<std::string, Bytes> OldDestination(const fs::path& source)
{
    const Bytes show = ReadLargeFile(source / "Q1.SHW");
    Bytes older = show;
    older[30] ^= 0x55;  // a byte of the description
    return {{"Q1.SHW", older}, {"P01.PIC", PatternBytes(2000, 99)}, {"P09.PIC", PatternBytes(100000, 98)}};
}

void ResetDestination(const fs::path& out, const std::map<std::string, Bytes>& old)
{
    for (const auto& entry : fs::directory_iterator(out)) fs::remove(entry.path());
    for (const auto& [name, bytes] : old) WriteArchiveFile(out / name, bytes);
}

// VERIFY's lines "Verifying X ... Okay." and "... File not found." must match what is there.
void ExpectTruthfulVerify(const BinaryResult& verify, const std::set<std::string>& visible)
{
    std::size_t start = 0;
    int checked = 0;
    while (start < verify.out.size()) {
        std::size_t end = verify.out.find("\r\n", start);
        if (end == std::string::npos) end = verify.out.size();
        const std::string line = verify.out.substr(start, end - start);
        start = end + 2;
        if (!line.starts_with("Verifying ")) continue;
        const std::string name = line.substr(10, line.find(' ', 10) - 10);
        ++checked;
        if (line.ends_with("Okay.")) {
            EXPECT_TRUE(visible.contains(name)) << "VERIFY says " << name << " is there";
        } else {
            EXPECT_TRUE(line.ends_with("File not found.")) << line;
            EXPECT_FALSE(visible.contains(name)) << "VERIFY says " << name << " is missing";
        }
    }
    EXPECT_GT(checked, 0) << verify.out;
}

TEST_P(SignalCutoff, ACopyLeavesEveryFileOldOrWholeAndARunAgainEndsWhole)
{
    const std::vector<std::string> names = WriteLargeArchive(source);
    const std::map<std::string, Bytes> old = OldDestination(source);
    std::map<std::string, Bytes> sources;
    for (const std::string& name : names) sources[name] = ReadLargeFile(source / name);
    for (const auto& [name, bytes] : old) wholeReplacements.push_back(sources[name]);

    std::vector<KillPoint> points = {{"", 0}, {"", 2000}};
    long delay = 0;
    for (const std::string& name : names) {
        points.push_back({"Copying " + name + " ", delay});
        delay = delay == 0 ? 300 : delay == 300 ? 1500 : 0;
    }
    points.push_back({"This slide show", 0});

    int cutOffMidRun = 0;
    for (const KillPoint& point : points) {
        SCOPED_TRACE("signal after \"" + point.afterText + "\" and " + std::to_string(point.delayMicroseconds) + " us");
        ResetDestination(out, old);
        BinaryInvocation invocation = InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT", "/S"});
        invocation.signal = PlannedSignal{Signal(), point.delayMicroseconds, point.afterText, 1};
        const BinaryResult result = RunReelPack(invocation);
        std::set<std::string> visible;
        if (CheckCutOff(result, out, "A:\\OUT", "Copying ", "This slide show was copied:", visible)) ++cutOffMidRun;

        for (const std::string& name : visible) {
            SCOPED_TRACE(name);
            const Bytes now = ReadLargeFile(out / name);
            const auto older = old.find(name);
            const bool whole = now == sources[name];
            EXPECT_TRUE(whole || (older != old.end() && now == older->second))
                << "neither the old file nor the whole new one";
        }
        ExpectTruthfulVerify(RunReelPack(InvocationOn(driveC, driveA, {"VERIFY", "A:\\OUT", "/S"})), visible);

        const BinaryResult again = RunReelPack(InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT"}));
        EXPECT_TRUE(again.out.ends_with(Lines({"", "", "This slide show was copied:", "", "      Q1.SHW", ""})))
            << again.out;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(Exists(out / name) && ReadLargeFile(out / name) == sources[name])
                << "not whole after a run again";
        }
        EXPECT_EQ(RunReelPack(InvocationOn(driveC, driveA, {"VERIFY", "A:\\OUT"})).out,
                  Printed({"", "This directory is complete."}));
        if (::testing::Test::HasFailure()) break;
    }
    Report("copy", cutOffMidRun, static_cast<int>(points.size()));
}

// A chart whose title comes after many records the reader passes over one by one, so that a
// create, which reads every chart while its new show is open, takes long enough to be cut off.
Bytes SlowChart(const std::string& title, std::uint16_t chartType)
{
    std::vector<RecordSpec> records(4000, RecordSpec{7, Bytes(6, 0x11), {}});
    records.push_back(TitleRecord(title));
    records.push_back(ChartTypeRecord(chartType, 0));
    return RecordStreamBytes("Falc", records);
}

TEST_P(SignalCutoff, ACreateLeavesTheOldShowOrTheWholeNewOne)
{
    constexpr int chartCount = 60;
    for (int i = 1; i <= chartCount; ++i) {
        char name[13];
        std::snprintf(name, sizeof name, "C%02d.CHT", i);
        WriteArchiveFile(out / name,
                         SlowChart("Chart number " + std::to_string(i), static_cast<std::uint16_t>(1 + i % 3)));
    }
    const std::vector<std::string> create = {"CREATE", "A:\\OUT", "/S"};
    ASSERT_TRUE(RunReelPack(InvocationOn(driveC, driveA, create)).out.ends_with("NEWSHOW.SHW created.\r\n"));
    const Bytes whole = ReadLargeFile(out / "NEWSHOW.SHW");
    wholeReplacements = {whole};
    const Bytes older = ShowWith({Slide("OLD.CHT", 1, "The old show")}, 0, "An older show");

    std::vector<KillPoint> points = {{"", 0}, {"", 1500}, {"Adding the following", 0}};
    for (int chart : {1, 15, 30, 45, chartCount}) {
        char line[20];
        std::snprintf(line, sizeof line, "  C%02d     .CHT", chart);
        points.push_back({line, 0});
        points.push_back({line, 200});
    }
    int cutOffMidRun = 0;
    for (const KillPoint& point : points) {
        SCOPED_TRACE("signal after \"" + point.afterText + "\" and " + std::to_string(point.delayMicroseconds) + " us");
        WriteArchiveFile(out / "NEWSHOW.SHW", older);
        BinaryInvocation invocation = InvocationOn(driveC, driveA, create);
        invocation.signal = PlannedSignal{Signal(), point.delayMicroseconds, point.afterText, 1};
        const BinaryResult result = RunReelPack(invocation);
        std::set<std::string> visible;
        if (CheckCutOff(result, out, "A:\\OUT", "Adding the following", "NEWSHOW.SHW created.", visible))
            ++cutOffMidRun;

        ASSERT_TRUE(visible.contains("NEWSHOW.SHW")) << "the old show is lost";
        const Bytes now = ReadLargeFile(out / "NEWSHOW.SHW");
        EXPECT_TRUE(now == older || now == whole) << "neither the old show nor the whole new one";

        EXPECT_TRUE(RunReelPack(InvocationOn(driveC, driveA, create)).out.ends_with("NEWSHOW.SHW created.\r\n"));
        EXPECT_EQ(ReadLargeFile(out / "NEWSHOW.SHW"), whole);
        for (const std::string& name : TemporaryFilesUnder(out)) fs::remove(out / name);
        if (::testing::Test::HasFailure()) break;
    }
    Report("create", cutOffMidRun, static_cast<int>(points.size()));
}

// The write-back of /U replaces the source show: cut off there, the show is the old one or the
// whole refreshed one. Its 4 MB after the fixed part make the write-back, which starts from a copy
// of the whole show, take long enough to be cut off.
TEST_P(SignalCutoff, AnUpdateLeavesTheSourceShowOldOrWholeRefreshed)
{
    const Bytes stale = ShowWith(
        {Slide("ONE.PIC", 0, "Stale"), Slide("MAP.CHT", 4, "Stale"), Slide("BIG.PIC", 0, "Stale")}, 4000000);
    const fs::path twin = tree.Dir("c/TWIN");
    WriteSmallArchive(twin);
    WriteArchiveFile(twin / "Q1.SHW", stale);
    ASSERT_TRUE(RunReelPack(InvocationOn(driveC, driveA, {"C:\\TWIN\\Q1", "A:\\OUT", "/U"}))
                    .out.ends_with(Lines(CopyClosingLines(true))));
    const Bytes refreshed = ReadLargeFile(twin / "Q1.SHW");
    ASSERT_NE(refreshed, stale);
    wholeReplacements = {refreshed};
    WriteSmallArchive(source);

    std::vector<KillPoint> points = {{"", 0}};
    for (long delay : {0, 100, 200, 400, 700, 1000, 1500, 2500, 4000}) points.push_back({"Copying BIG.PIC ", delay});
    points.push_back({"Copying Q1.SHW ", 0});
    int cutOffInTheWriteBack = 0;
    for (const KillPoint& point : points) {
        SCOPED_TRACE("signal after \"" + point.afterText + "\" and " + std::to_string(point.delayMicroseconds) + " us");
        WriteArchiveFile(source / "Q1.SHW", stale);
        for (const auto& entry : fs::directory_iterator(out)) fs::remove(entry.path());
        BinaryInvocation invocation = InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT", "/S", "/U"});
        invocation.signal = PlannedSignal{Signal(), point.delayMicroseconds, point.afterText, 1};
        const BinaryResult result = RunReelPack(invocation);
        std::set<std::string> visible;
        CheckCutOff(result, source, "C:\\SHOWS", "Copying ", "This slide show was copied:", visible);
        if (result.endingSignal != 0 && result.out.find("Copying BIG.PIC") != std::string::npos &&
            result.out.find("Copying Q1.SHW") == std::string::npos) {
            ++cutOffInTheWriteBack;
        }
        const Bytes now = ReadLargeFile(source / "Q1.SHW");
        EXPECT_TRUE(now == stale || now == refreshed) << "neither the old show nor the whole refreshed one";
        for (const std::string& name : TemporaryFilesUnder(source)) fs::remove(source / name);
        if (::testing::Test::HasFailure()) break;
    }
    Report("update", cutOffInTheWriteBack, static_cast<int>(points.size()), "in the write-back");
}

// The hang-up, broken-pipe and file-size signals take the same way out as the interrupt and the
// termination (tests/dos/HostProcessTest); a /U write-back cut off by the file-size limit is in
// WriteBackLimitTest.
INSTANTIATE_TEST_SUITE_P(Signals, SignalCutoff, ::testing::Values(SIGINT, SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& param) { return SignalName(param.param); });

}  // namespace
}  // namespace reelpack::testing
