// The three modes run by the real binary with drives on disk images and on host directories: what
// lands on an image is read back by mcopy and checked by fsck.fat -n, and a run on an image prints
// what the same run on a host directory prints, wherever the image's own order does not differ.

#include <fcntl.h>
#include <unistd.h>

#include "images/ImageRuns.h"

namespace reelpack::testing::images {
namespace {

using fatimages::KindName;

// The whole output of a copy under /S that copies every file of the show.
std::string ExpectedCopy(const FileSet& files, const std::string& target, const std::string& showName)
{
    std::vector<std::string> lines{""};
    for (const NamedFile& file : files) lines.push_back("Copying " + file.name + " to " + target + file.name);
    lines.emplace_back("");
    return Expected(lines, ClosingLines(showName, Completeness::Complete));
}

class ModesOnImages : public ::testing::Test {
protected:
    void SetUp() override { REELPACK_NEED_FAT_TOOLS(); }

    // The same command twice: with A: on the image and with A: on a host directory holding the same
    // files; both print the same lines.
    std::string RunOnBoth(
        const std::vector<std::string>& arguments, const fs::path& image, const fs::path& directory,
        const std::function<void()>& between = [] {})
    {
        const BinaryResult onImage = RunWithDrives(arguments, {{'A', image}}, tree.Dir("c"));
        between();
        const BinaryResult onDirectory = RunWithDrives(arguments, {{'A', directory}}, tree.Dir("c"));
        EXPECT_EQ(onImage.out, onDirectory.out);
        EXPECT_EQ(onImage.exitCode, 0);
        EXPECT_EQ(onImage.err, "");
        return onImage.out;
    }

    TempTree tree;
};

class ModesOnEveryImage : public ModesOnImages, public ::testing::WithParamInterface<ImageKind> {};

TEST_P(ModesOnEveryImage, ACopyOffAnImageIsWhatACopyOffADirectoryIsAndWritesNothingThere)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 3, 2, 1);
    const TestImage image = fatimages::MakeImage(tree, GetParam());
    image.MakeDirectory("SHOWS");
    PutFiles(tree, image, show, "SHOWS");
    WriteFiles(show, tree.Path("a/SHOWS"));
    const Bytes before = ReadFileBytes(image.file);
    tree.Dir("c/OUT");

    const std::string out = RunOnBoth({"A:\\SHOWS\\QUARTER", "C:\\OUT", "/S"}, image.file, tree.Path("a"), [&] {
        ExpectFilesInDirectory(show, tree.Path("c/OUT"));
        fs::remove_all(tree.Path("c/OUT"));
        tree.Dir("c/OUT");
    });
    EXPECT_EQ(out, ExpectedCopy(show, "C:\\OUT\\", "QUARTER.SHW"));
    EXPECT_EQ(ReadFileBytes(image.file), before);
}

TEST_P(ModesOnEveryImage, ACopyOntoAnImageIsWhatTheToolsReadBack)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 3, 2, 2);
    WriteFiles(show, tree.Path("c/SHOWS"));
    const TestImage image = fatimages::MakeImage(tree, GetParam());
    image.MakeDirectory("OUT");
    tree.Dir("a/OUT");

    const std::string out = RunOnBoth({"C:\\SHOWS\\QUARTER", "A:\\OUT", "/S"}, image.file, tree.Path("a"));
    EXPECT_EQ(out, ExpectedCopy(show, "A:\\OUT\\", "QUARTER.SHW"));
    ExpectClean(tree, image);
    ExpectFilesOnImage(tree, image, show, "OUT");
}

INSTANTIATE_TEST_SUITE_P(Images, ModesOnEveryImage, ::testing::ValuesIn(fatimages::AllImageKinds()), KindName);

TEST_F(ModesOnImages, AShowGoesFromAFloppyImageOntoAHardDiskImageWithItsWriteBack)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 4, 3, 3);
    const TestImage floppy = fatimages::MakeImage(tree, ImageKind::Floppy12, "floppy.img");
    PutFiles(tree, floppy, show);
    const TestImage disk = fatimages::MakeImage(tree, ImageKind::Partitioned16, "disk.img");
    disk.MakeDirectory("SHOWS");

    const BinaryResult result = RunWithDrives({"A:\\QUARTER", "D:\\SHOWS", "/S", "/U"},
                                              {{'A', floppy.file}, {'D', disk.file}}, tree.Dir("c"));
    EXPECT_EQ(result.out, ExpectedCopy(show, "D:\\SHOWS\\", "QUARTER.SHW"));
    ExpectClean(tree, floppy);
    ExpectClean(tree, disk);
    // The write-back refreshed the show's descriptions on the floppy, and the copy carries them.
    const Bytes refreshed = floppy.Get(tree, "QUARTER.SHW");
    EXPECT_NE(refreshed, show.back().bytes);
    EXPECT_EQ(refreshed.size(), show.back().bytes.size());
    FileSet expected(show.begin(), show.end() - 1);
    ExpectFilesOnImage(tree, disk, expected, "SHOWS");
    EXPECT_EQ(disk.Get(tree, "SHOWS/QUARTER.SHW"), refreshed);
}

TEST_F(ModesOnImages, VerifyingAFloppyImageIsVerifyingADirectory)
{
    FileSet files = ShowWithCharts("QUARTER.SHW", 2, 2, 4);
    // A second show that names a file nobody has; both shows on the disk in their names' order,
    // which is the order a host directory is searched in.
    ShowSpec budget;
    budget.slides.push_back({PaddedName("CHART1.CHT"), 4, 0, "", 0});
    budget.slides.push_back({PaddedName("GONE.PIC"), 0, 0, "", 0});
    files.insert(files.begin(), NamedFile{"BUDGET.SHW", ShowBytes(budget)});
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Floppy12);
    PutFiles(tree, image, files);
    WriteFiles(files, tree.Path("a"));
    const Bytes before = ReadFileBytes(image.file);

    const std::string out = RunOnBoth({"VERIFY", "A:\\", "/S"}, image.file, tree.Path("a"));
    EXPECT_EQ(out, Expected({"",
                             "In BUDGET.SHW:",
                             "",
                             "Verifying L1X1.SYM       Okay.",
                             "Verifying L1X2.SYM       Okay.",
                             "Verifying CHART1.CHT     Okay.",
                             "Verifying GONE.PIC       File not found.",
                             "",
                             "",
                             "In QUARTER.SHW:",
                             "",
                             "Verifying L2X1.SYM       Okay.",
                             "Verifying L2X2.SYM       Okay.",
                             "Verifying CHART2.CHT     Okay.",
                             "Verifying LOGO.PIC       Okay.",
                             "",
                             "",
                             "The following file was not found:",
                             "",
                             "     GONE.PIC",
                             ""}));
    EXPECT_EQ(ReadFileBytes(image.file), before);
}

TEST_F(ModesOnImages, CreateModeWritesItsShowOnAnImageAndListsChartsInTheDiskOrder)
{
    const FileSet charts = Charts({"ALPHA.CHT", "BETA.CHT", "GAMMA.CHT"});
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Disk32);
    PutFiles(tree, image, charts);
    WriteFiles(charts, tree.Path("a"));

    const std::string listing = RunOnBoth({"CREATE", "A:\\", "/S"}, image.file, tree.Path("a"));
    EXPECT_NE(listing.find("A:\\NEWSHOW.SHW created."), std::string::npos) << listing;
    ExpectClean(tree, image);
    EXPECT_EQ(image.Get(tree, "NEWSHOW.SHW"), ReadFileBytes(tree.Path("a/NEWSHOW.SHW")));

    // Charts that came onto the disk in another order are listed in it: a search of an image
    // returns the directory's own order, as DOS did.
    const TestImage other = fatimages::MakeImage(tree, ImageKind::Floppy12, "other.img");
    PutFiles(tree, other, Charts({"GAMMA.CHT", "ALPHA.CHT", "BETA.CHT"}));
    const BinaryResult result = RunWithDrives({"CREATE", "B:\\", "/S"}, {{'B', other.file}}, tree.Dir("c"));
    EXPECT_EQ(result.out, Expected({"", "Adding the following charts to B:\\NEWSHOW.SHW:", "",
                                    "  CHARTNAME      COMMENT", "--------------------------",
                                    "  GAMMA   .CHT   Title of GAMMA.CHT", "  ALPHA   .CHT   Title of ALPHA.CHT",
                                    "  BETA    .CHT   Title of BETA.CHT", "", "B:\\NEWSHOW.SHW created."}));
    ExpectClean(tree, other);
}

// Runs that only read an image take a shared lock on it, so they go on while another run reads
// it: here the test itself holds a reading lock, which a run that wants to write would wait for.
TEST_F(ModesOnImages, RunsThatOnlyReadAnImageGoSideBySideWithAnotherReader)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 2, 1, 6);
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Floppy12, "shared.img");
    PutFiles(tree, image, show);
    const int held = open(image.file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    const fs::path out = tree.Dir("out");

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"VERIFY", {"VERIFY", "A:\\"}},
        {"a copy off the image", {"A:\\QUARTER", "C:\\"}},
        {"--verify", {"--verify", image.file.string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryInvocation run;
        run.arguments = c.arguments;
        run.drives = {{'A', image.file}, {'C', out}};
        run.workingDirectory = out;
        run.timeoutSeconds = 20;
        const BinaryResult result = RunReelPack(run);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.out.find("not ready"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(c.name == std::string("VERIFY") || c.name == std::string("--verify")
                                      ? "This directory is complete."
                                      : "This slide show was copied:"),
                  std::string::npos)
            << result.out;
    }
    close(held);
    ExpectClean(tree, image);
}

// The host forms take an image file where a directory stands.
TEST_F(ModesOnImages, TheHostFormsTakeAnImageWhereADirectoryStands)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 2, 1, 5);
    WriteFiles(show, tree.Path("my shows"));
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Floppy12, "stick.img");
    const std::string imageLine = "D: = " + fs::canonical(image.file).string() + "\n";

    BinaryInvocation copy;
    copy.arguments = {"--copy", "my shows/QUARTER.SHW", "stick.img"};
    copy.workingDirectory = tree.Root();
    BinaryResult result = RunReelPack(copy);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(imageLine), std::string::npos) << result.out;
    ExpectClean(tree, image);
    ExpectFilesOnImage(tree, image, show);

    BinaryInvocation verify;
    verify.arguments = {"--verify", "stick.img"};
    verify.workingDirectory = tree.Root();
    result = RunReelPack(verify);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(result.out.ends_with("\nThis directory is complete.\n")) << result.out;

    BinaryInvocation create;
    create.arguments = {"--create", image.file.string()};
    result = RunReelPack(create);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(image.Has("NEWSHOW.SHW"));
    ExpectClean(tree, image);

    // A plain file that holds no FAT volume is still no directory.
    tree.Write("notes.txt", "no volume here");
    BinaryInvocation refused;
    refused.arguments = {"--create", "notes.txt"};
    refused.workingDirectory = tree.Root();
    result = RunReelPack(refused);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("is no directory"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace reelpack::testing::images
