// Files written whole: what is being written sits under a temporary name that no DOS service
// sees, and a close after a failed write leaves the old file under the name.

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/DosTestSupport.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> HostNames(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class WholeFilesTest : public DosTest {
protected:
    DosStatus WriteBytes(std::uint16_t handle, Bytes bytes)
    {
        TransferBlock block{handle, static_cast<std::uint16_t>(bytes.size()), bytes.data(), 0};
        return DosWrite(dos, block);
    }
};

TEST_F(WholeFilesTest, AFileBeingWrittenIsSeenByNoSearchAndNoOpen)
{
    tree.Write("c/OLD.TXT", "old");
    AttachC();
    std::uint16_t created = 0;
    std::uint16_t replaced = 0;
    ASSERT_EQ(DosCreate(dos, PathString("C:\\NEW.TXT"), created), DosOk);
    ASSERT_EQ(DosCreate(dos, PathString("C:\\OLD.TXT"), replaced), DosOk);
    ASSERT_EQ(WriteBytes(created, BytesOf("new")), DosOk);
    ASSERT_EQ(WriteBytes(replaced, BytesOf("newer")), DosOk);
    const fs::path temporary = FileBeingWritten(tree.Path("c"));
    ASSERT_FALSE(temporary.empty()) << "nothing is being written under a temporary name";

    // Every pattern that could match a name beginning with a dot.
    for (const char* pattern : {"C:\\*.*", "C:\\?*.*", "C:\\????????.???"}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(FindAll(pattern), std::vector<std::string>{"OLD.TXT"});
    }
    EXPECT_EQ(FindAll("C:\\*.TMP"), std::vector<std::string>{});
    std::uint16_t handle = 0;
    if (temporary.parent_path() == tree.Path("c")) {
        // Written under a temporary name: no DOS service reaches that name.
        const std::string temporaryName = "C:\\" + temporary.filename().string();
        EXPECT_NE(DosOpen(dos, PathString(temporaryName), DosOpenRead, handle), DosOk);
        EXPECT_NE(DosDelete(dos, PathString(temporaryName)), DosOk);
    } else {
        EXPECT_EQ(HostNames(tree.Path("c")), std::vector<std::string>{"OLD.TXT"}) << "an unnamed file has no name";
    }
    std::string contents;
    ASSERT_EQ(ReadFile("C:\\OLD.TXT", contents), DosOk);
    EXPECT_EQ(contents, "old") << "a reader sees the old file until the new one is whole";

    EXPECT_EQ(DosClose(dos, created), DosOk);
    EXPECT_EQ(DosClose(dos, replaced), DosOk);
    EXPECT_EQ(FindAll("C:\\*.*"), (std::vector<std::string>{"NEW.TXT", "OLD.TXT"}));
    ASSERT_EQ(ReadFile("C:\\OLD.TXT", contents), DosOk);
    EXPECT_EQ(contents, "newer");
    EXPECT_TRUE(FileBeingWritten(tree.Path("c")).empty());
}

// A file-size limit makes a write fail without a full disk; with SIGXFSZ ignored the host answers
// the write with an error, as DOS would meet a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {bytes, saved_.rlim_max};
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Active() const { return active_; }

private:
    struct rlimit saved_ {};
    sighandler_t previous_ = SIG_DFL;
    bool active_ = false;
};

enum class Writing { CreateOver, OpenForUpdate };

class FailedWriteTest : public WholeFilesTest, public ::testing::WithParamInterface<Writing> {};

TEST_P(FailedWriteTest, LeavesTheOldFileUnderTheName)
{
    const Bytes old = BytesOf(std::string(3000, 'o'));
    tree.Write("c/SHOW.SHW", old);
    AttachC();
    std::uint16_t handle = 0;
    if (GetParam() == Writing::CreateOver) {
        ASSERT_EQ(DosCreate(dos, PathString("C:\\SHOW.SHW"), handle), DosOk);
    } else {
        ASSERT_EQ(DosOpen(dos, PathString("C:\\SHOW.SHW"), DosOpenReadWrite, handle), DosOk);
    }
    {
        // Above the old file's size, so that an update's copy of the old file fits and the
        // failure strikes in the new bytes, which are too many to be held back.
        const FileSizeLimit limit(5000);
        ASSERT_TRUE(limit.Active());
        EXPECT_EQ(WriteBytes(handle, Bytes(9000, 'n')), DosErrorShortTransfer);
        static_cast<void>(DosClose(dos, handle));
    }
    EXPECT_EQ(ReadFileBytes(tree.Path("c/SHOW.SHW")), old);
    EXPECT_TRUE(FileBeingWritten(tree.Path("c")).empty());
}

INSTANTIATE_TEST_SUITE_P(Handles, FailedWriteTest, ::testing::Values(Writing::CreateOver, Writing::OpenForUpdate),
                         [](const ::testing::TestParamInfo<Writing>& param) {
                             return param.param == Writing::CreateOver ? "CreateOver" : "OpenForUpdate";
                         });

}  // namespace
}  // namespace reelpack::testing
