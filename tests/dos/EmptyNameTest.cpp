// An empty name, as a show slot with no name hands it to the services.

#include "dos/DosTestSupport.h"

namespace reelpack::testing {
namespace {

class EmptyNameTest : public DosTest {};

// DOS rejects an empty name before it looks at any directory, and says the file is not found;
// it never reads the empty name as the current directory or as a bad path. A slide slot whose
// name is empty reaches the look-up this way, so verify and copy mode print "File not found."
// for it.
TEST_F(EmptyNameTest, AnEmptyNameIsNotFound)
{
    tree.Write("c/sub/a.cht", "x");
    AttachC();
    ASSERT_EQ(DosChangeDirectory(dos, PathString("C:\\SUB")), DosOk);

    FindBuffer buffer;
    EXPECT_EQ(DosFindFirst(dos, PathString(""), buffer), DosErrorFileNotFound);
    std::uint16_t handle = 0;
    EXPECT_EQ(DosOpen(dos, PathString(""), DosOpenRead, handle), DosErrorFileNotFound);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(DosDelete(dos, PathString("")), DosErrorFileNotFound);
}

}  // namespace
}  // namespace reelpack::testing
