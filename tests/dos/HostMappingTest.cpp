// The two tables that stand between the host and DOS: which host names DOS sees, and which DOS
// status a host error becomes.

#include <cerrno>

#include "dos/DosNames.h"
#include "dos/DosTestSupport.h"
#include "dos/posix/HostErrors.h"

namespace reelpack::testing {
namespace {

TEST(HostNames, OnlyValidEightThreeNamesAreVisibleAndInUpperCase)
{
    struct Case {
        std::string hostName;
        std::optional<std::string> dosName;
    };
    const Case cases[] = {
        {"q1.shw", "Q1.SHW"},
        {"ABCDEFGH.IJK", "ABCDEFGH.IJK"},
        {"x", "X"},
        {"a-b_c$~!.#%&", "A-B_C$~!.#%&"},
        {"(x)'{y}.@^`", "(X)'{Y}.@^`"},
        {"\xC3\x84RGER.CHT", "\xC3\x84RGER.CHT"},  // bytes from 80h up are DOS name characters, kept as they are
        {"ABCDEFGHI", std::nullopt},               // base longer than 8
        {"A.CHTX", std::nullopt},                  // extension longer than 3
        {".hidden", std::nullopt},
        {"x.", std::nullopt},
        {"a.b.c", std::nullopt},
        {"a b.cht", std::nullopt},
        {"a+b", std::nullopt},
        {"a[1]", std::nullopt},
        {"semi;colon", std::nullopt},
        {"tab\t", std::nullopt},
        {"what?", std::nullopt},
        {"star*", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostName);
        EXPECT_EQ(VisibleDosName(c.hostName), c.dosName);
    }
}

TEST(HostErrors, EachHostErrorBecomesItsDosStatusAndCriticalErrorsTheirOwnNumber)
{
    using posix::HostActivity;
    struct Case {
        int hostError;
        HostActivity activity;
        bool lastComponent;
        DosStatus status;
        std::uint8_t mark;  // a critical error as DOS's handler records it: code + 1
    };
    const Case cases[] = {
        {ENOENT, HostActivity::Other, true, 2, 0},       {ENOENT, HostActivity::Other, false, 3, 0},
        {ENOTDIR, HostActivity::Other, true, 3, 0},      {ENAMETOOLONG, HostActivity::Other, true, 3, 0},
        {ELOOP, HostActivity::Other, true, 3, 0},        {EACCES, HostActivity::Other, true, 5, 0},
        {EPERM, HostActivity::Other, true, 5, 0},        {EISDIR, HostActivity::Other, true, 5, 0},
        {EEXIST, HostActivity::Other, true, 80, 0},      {EMFILE, HostActivity::Other, true, 4, 0},
        {ENFILE, HostActivity::Other, true, 4, 0},       {EROFS, HostActivity::Writing, true, 19, 1},
        {ENOMEDIUM, HostActivity::Reading, true, 21, 3}, {EIO, HostActivity::Writing, true, 29, 11},
        {EIO, HostActivity::Reading, true, 30, 12},      {EIO, HostActivity::Other, true, 31, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostError);
        DosServices dos;
        EXPECT_EQ(posix::StatusForHostError(c.hostError, c.activity, c.lastComponent), c.status);
        // A critical error is DOS's own number for it: taking the handler's mark gives the same
        // status, and clears it.
        if (c.mark != 0) {
            dos.pendingCriticalError = c.mark;
            EXPECT_EQ(DosTakeCriticalError(dos), c.status);
            EXPECT_EQ(dos.pendingCriticalError, 0);
        }
        EXPECT_EQ(DosTakeCriticalError(dos), DosOk);
    }
    EXPECT_EQ(MulWords(65535, 65535), 4294836225u);
    EXPECT_EQ(MulWords(512, 3), 1536u);
}

}  // namespace
}  // namespace reelpack::testing
