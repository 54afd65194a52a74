// The compact entries of a directory's listing: the quick conversion of host names agrees with
// the rule for a single name, the order is the byte order of DOS names, and the case rule for twins
// agrees with its plain form.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "dos/DosNames.h"
#include "dos/posix/ListedEntry.h"

namespace reelpack::testing {
namespace {

using posix::ListedEntry;
using posix::ListedEntryOf;

// Checks one host name against VisibleDosName; returns whether they agree, reporting how not.
::testing::AssertionResult AgreesWithVisibleDosName(const std::string& hostName)
{
    const std::optional<std::string> expected = VisibleDosName(hostName);
    const std::optional<ListedEntry> entry = ListedEntryOf(hostName);
    // Presence is compared before any value is read. Past the next check both optionals hold a
    // value, so the later dereferences of expected and entry are valid.
    if (expected.has_value() != entry.has_value()) {
        return ::testing::AssertionFailure()
               << "visible " << expected.has_value() << " but listed " << entry.has_value();
    }
    if (!entry) return ::testing::AssertionSuccess();
    if (entry->DosName() != *expected) {
        return ::testing::AssertionFailure() << "DOS name " << entry->DosName() << " instead of " << *expected;
    }
    // The spelling on the host must survive beside the DOS name: for Mixed.Cht the entry gives
    // MIXED.CHT as DosName but Mixed.Cht as HostName.
    if (entry->HostName() != hostName) return ::testing::AssertionFailure() << "host name " << entry->HostName();
    // The name comparison above doesn't cover the rest of the array, so the bytes from length to
    // its end get a check of their own.
    if (std::any_of(entry->name.begin() + entry->length, entry->name.end(), [](char c) { return c != '\0'; })) {
        return ::testing::AssertionFailure() << "bytes after the name are not zero";
    }
    // A name alone tells neither what the entry is nor whether it has case twins, so a new entry
    // starts as Unknown and counts only itself.
    if (entry->kind != posix::ListedKind::Unknown || entry->hostVariants != 1) {
        return ::testing::AssertionFailure() << "kind or variants set";
    }
    return ::testing::AssertionSuccess();
}

// Makes names readable in failure messages. Blanks, control bytes, 7Fh and high bytes become a
// two-digit hexadecimal escape, so byte E9h shows as \xE9; a blank is escaped too, since it would
// be easy to miss at the end of a name.
std::string Printable(const std::string& name)
{
    std::string shown;
    for (char byte : name) {
        // Where char is signed, a byte from 80h up would be negative and index outside the digit
        // string below.
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x21 && c < 0x7F) {
            shown += byte;
        } else {
            shown += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
        }
    }
    return shown;
}

TEST(ListedEntryOf, AgreesWithVisibleDosNameOnEdgeCases)
{
    // Lengths lie on both sides of the limits of 8 and 3. The name with a zero byte inside passes
    // its length explicitly, because a plain literal would end at that byte.
    const std::string cases[] = {
        "",
        ".",
        "..",
        "...",
        "a",
        "A",
        "q1.shw",
        "Q1.SHW",
        "Mixed.Cht",
        "abcdefgh",
        "abcdefgh.ijk",
        "abcdefghi",
        "abcdefgh.",
        "abcdefghi.jk",
        "a.bcde",
        "a.b.c",
        ".a",
        "a.",
        "a..b",
        "a b",
        " a",
        "a ",
        "a.b ",
        "x\x80",
        "\xff.\xfe",
        "\xe9t\xe9.txt",
        "a+b",
        "a[1]",
        "a;b",
        "a,b",
        "a=b",
        "a\"b",
        "a/b",
        "a\\b",
        "a|b",
        "a<b>",
        "a:b",
        "tab\t",
        "a?",
        "a*",
        "a\x7f",
        "a\x1f",
        std::string("a\0b", 3),
        "!#$%&'()",
        "-@^_`{}~",
        "~.~~~",
        "{}.()",
        "123456789",
        "12345678.123",
        "zzzzzzzz.zzz",
        "ZzZzZzZz.ZzZ",
        "aaaaaaaaaaaaa",
        "a.bcd.e",
    };
    for (const std::string& name : cases) {
        SCOPED_TRACE(Printable(name));
        // EXPECT lets the remaining cases run after a mismatch; the large loops of the next test
        // use ASSERT and stop at the first one.
        EXPECT_TRUE(AgreesWithVisibleDosName(name));
    }
}

TEST(ListedEntryOf, AgreesWithVisibleDosNameOnEveryShortNameAndManyGeneratedOnes)
{
    // Every name of one and two bytes, each byte value among them.
    for (unsigned first = 0; first < 256; ++first) {
        const std::string one(1, static_cast<char>(first));
        ASSERT_TRUE(AgreesWithVisibleDosName(one)) << Printable(one);
        for (unsigned second = 0; second < 256; ++second) {
            // Braces make a string of these two characters; parentheses would take the first as a
            // repeat count.
            const std::string two{static_cast<char>(first), static_cast<char>(second)};
            ASSERT_TRUE(AgreesWithVisibleDosName(two)) << Printable(two);
        }
    }
    // Longer names, mostly of DOS name characters with dots among them, so that many are
    // visible, with blanks, refused characters and high bytes mixed in.
    const std::string common = "abcxyzABCXYZ0189!#$%&'()-@^_`{}~....";
    const std::string rare = " +,;=[]|<>/\\\"*?\t:\x7f\x01\x80\xa0\xe9\xff";
    // The fixed seed, with plain remainders instead of library distributions, gives the same names
    // on every run.
    std::mt19937 random(20261222);
    std::size_t visible = 0;
    for (int round = 0; round < 200000; ++round) {
        // Lengths run from 0 to 13, one more than the longest visible name of 8 + 1 + 3 = 12
        // bytes.
        const std::size_t length = random() % 14;
        std::string name;
        for (std::size_t i = 0; i < length; ++i) {
            const std::string& pool = random() % 16 == 0 ? rare : common;
            name += pool[random() % pool.size()];
        }
        ASSERT_TRUE(AgreesWithVisibleDosName(name)) << Printable(name);
        if (VisibleDosName(name)) ++visible;
    }
    // The generated names reach both answers in good number.
    EXPECT_GT(visible, 20000u);
    // With nearly all names refused or nearly all visible, agreement would prove little, so the
    // visible share must lie between 10 and 90 percent.
    EXPECT_LT(visible, 180000u);
}

// Names that share long stretches, as archive directories do, and names of high bytes.
std::vector<ListedEntry> GeneratedEntries(std::size_t count, std::mt19937& random)
{
    const std::string alphabet = "0AZ_~.\x80\xff";
    std::vector<ListedEntry> entries;
    // Refused names are dropped below, so the loop counts the entries kept, not the attempts.
    while (entries.size() < count) {
        std::string name;
        switch (random() % 3) {
        case 0: name = "O" + std::to_string(random() % 100000) + ".DAT"; break;
        case 1: name = "C" + std::to_string(random() % 50) + ".CHT"; break;
        default:
            for (std::size_t i = 0, length = 1 + random() % 12; i < length; ++i)
                name += alphabet[random() % alphabet.size()];
        }
        // Random lower case leaves the DOS name unchanged but varies lowerCase, so C7.CHT and
        // c7.cht can both occur as entries of one name.
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z' && random() % 2 == 0) c = static_cast<char>(c - 'A' + 'a');
        }
        if (const std::optional<ListedEntry> entry = ListedEntryOf(name)) entries.push_back(*entry);
    }
    return entries;
}

TEST(SortByDosName, PutsEntriesInTheByteOrderOfTheirNamesKeepingEveryEntry)
{
    std::mt19937 random(7);
    for (std::size_t count : {0u, 1u, 2u, 3u, 31u, 32u, 33u, 100u, 257u, 5000u, 60000u}) {
        SCOPED_TRACE(count);
        std::vector<ListedEntry> entries = GeneratedEntries(count, random);
        if (count == 5000) {
            // Entries of one name (case twins) many times over.
            for (std::size_t i = 0; i < 2000; ++i) entries[i] = entries[i % 7];
        }
        // lowerCase breaks ties between equal names, which brings both lists into a comparable
        // order whatever order the tested sort left twins in.
        const auto byNameThenForm = [](const ListedEntry& a, const ListedEntry& b) {
            return std::tuple(std::string(a.DosName()), a.lowerCase) <
                   std::tuple(std::string(b.DosName()), b.lowerCase);
        };
        std::vector<ListedEntry> expected = entries;
        std::sort(expected.begin(), expected.end(), byNameThenForm);

        posix::SortByDosName(entries);
        // Writing i + 1 on the left keeps the empty list valid, where size() - 1 would wrap
        // around. This order is checked before the second sort below, which would hide a wrong
        // one.
        for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
            ASSERT_LE(std::string(entries[i].DosName()), std::string(entries[i + 1].DosName())) << i;
        }
        // Entries of one name may stand in any order among themselves; nothing is lost or made up.
        std::stable_sort(entries.begin(), entries.end(), byNameThenForm);
        // The sizes must match first, as the loop indexes expected by the size of entries.
        ASSERT_EQ(entries.size(), expected.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(entries[i].DosName(), expected[i].DosName()) << i;
            ASSERT_EQ(entries[i].lowerCase, expected[i].lowerCase) << i;
        }
    }
}

TEST(PreferredHostForm, TheUpperCaseTwinWinsThenTheLowerCaseOneElseTheFirstInByteOrder)
{
    // Every case variant of one name against every other.
    const std::string dosName = "AB1C.D-E";
    std::vector<std::string> hostNames;
    for (unsigned variant = 0; variant < 64; ++variant) {
        std::string host = dosName;
        unsigned bit = 0;
        for (char& c : host) {
            // The bit advances only on letters, so bit 0 stands for A, bit 1 for B and bit 2 for
            // C: variant 5 gives aB1c.D-E.
            if (c >= 'A' && c <= 'Z' && ((variant >> bit++) & 1u)) c = static_cast<char>(c - 'A' + 'a');
        }
        hostNames.push_back(host);
    }
    for (const std::string& candidate : hostNames) {
        for (const std::string& current : hostNames) {
            SCOPED_TRACE(candidate + " against " + current);
            const std::string lowerName = "ab1c.d-e";
            const auto rank = [&](const std::string& name) { return name == dosName ? 0 : name == lowerName ? 1 : 2; };
            // Equal ranks fall back to byte order, where upper case comes first: Ab1C.D-E wins
            // over aB1C.D-E. A name against itself gives false, so an equal candidate is not
            // preferred.
            const bool expected = rank(candidate) != rank(current) ? rank(candidate) < rank(current)
                                                                   : candidate < current;
            const ListedEntry entry = *ListedEntryOf(current);
            // The function gets no names, only both lowerCase values and the letters of the
            // current entry. Those letters serve for both, since the two forms share one DOS name.
            EXPECT_EQ(
                posix::PreferredHostForm(ListedEntryOf(candidate)->lowerCase, entry.lowerCase, posix::LettersOf(entry)),
                expected);
        }
    }
}

}  // namespace
}  // namespace reelpack::testing
