// The 12-character name form. A DOS search only finds 8.3 names, but the form must stay within its
// 12 characters and carry nothing but the name and blanks for any name at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "createmode/SlideNameForm.h"

namespace reelpack {
namespace {

TEST(SlideNameForm, PadsTheBaseNameToEightCharacters)
{
    struct Case {
        std::string found;
        std::string form;
    };
    const std::vector<Case> cases{
        {"SALES.CHT", "SALES   .CHT"},
        {"A.CHT", "A       .CHT"},
        {"EIGHTCHR.CHT", "EIGHTCHR.CHT"},
        // Names no DOS search returns: cut or filled, never past 12 characters.
        {"NINECHARS.CHT", "NINECHAR.CHT"},
        {"TOOLONGBASENAME.CHT", "TOOLONGB.CHT"},
        {"A.B", "A       .B  "},
        {"A.", "A       .   "},
        {".CHT", "        .CHT"},
        {"NODOT", "NODOT       "},
        {"", "            "},
        {"A.LONGEXT", "A       .LON"},
        {"TWO.DOTS.CHT", "TWO.DOTS.CHT"},
        {std::string(80, 'X'), std::string(8, 'X') + "    "},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.found);
        const SlideName form = SlideNameForm(testCase.found);
        EXPECT_EQ(form.Length(), 12u);
        EXPECT_EQ(form.Str(), testCase.form);
    }
}

}  // namespace
}  // namespace reelpack
