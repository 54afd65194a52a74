// The DOS code pages: each byte's character and capital, host names spelled in a page, DOS bytes
// in UTF-8, and the tables checked against the iconv tool where the host has it.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "dos/CodePage.h"
#include "dos/CodePageNames.h"
#include "dos/CodePageUtf8.h"
#include "support/TempTree.h"

namespace reelpack::testing {
namespace {

// Checks a DOS code page from four sides: which pages a setting can name, how one byte maps to its
// character and capital, how whole names go from host to DOS bytes and back, and how the UTF-8
// reader and writer underneath behave. Small helpers fetch a page by number and run the two
// spelling calls on a buffer of a chosen size, turning the result into values a table row can be
// compared with. Hand-written rows pin the exceptions, while loops over all available pages and
// all 256 bytes check the round trip. The last test compares the upper halves with an outside
// converter.
CodePage Page(unsigned number) { return CodePage::Numbered(number).value(); }

// Holds its own copy of the bytes, so a result outlives the buffer it was spelled into. The same
// type serves as the expected value in the tables, whose rows fill it by member order: outcome,
// form, bytes.
struct HostNameResult {
    DosSpellingOutcome outcome;
    HostNameForm form;
    std::string bytes;
};

// The default room of 12 is a full 8.3 name: 8 + 1 + 3. The vector is exactly that long, so its
// size is the limit the spelling call has to keep.
HostNameResult Spell(const CodePage& page, std::string_view hostName, std::size_t room = 12)
{
    std::vector<char> dosBytes(room);
    const DosSpelling spelling = DosBytesOfHostName(page, hostName, dosBytes);
    // The string is cut by the returned length and not by a terminator, so a name may fill the
    // buffer to its last byte.
    return {spelling.outcome, spelling.form, std::string(dosBytes.data(), spelling.length)};
}

// Any outcome but Spelled becomes nullopt, so a refused byte and a lack of room look alike here. A
// test that expects nullopt must therefore rule out the other cause by its choice of bytes and
// room.
std::optional<std::string> Utf8Of(const CodePage& page, std::string_view dosBytes,
                                  BytesWithoutCharacter withoutCharacter, std::size_t room = 48)
{
    std::vector<char> utf8(room);
    const Utf8Spelling spelling = Utf8OfDosBytes(page, dosBytes, utf8, withoutCharacter);
    if (spelling.outcome != Utf8SpellingOutcome::Spelled) return std::nullopt;
    return std::string(utf8.data(), spelling.length);
}

TEST(CodePage, ASettingNamesOneOfThePagesDosShipped)
{
    std::vector<unsigned> numbers;
    for (const CodePage& page : CodePage::Available()) numbers.push_back(page.Number());
    // Comparing vectors fixes the order as well as the members, so a page added, dropped or moved
    // in Available() has to be changed here too.
    EXPECT_EQ(numbers,
              (std::vector<unsigned>{437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869}));
    EXPECT_EQ(CodePage().Number(), 437u);

    struct Case {
        std::string_view setting;
        unsigned number;  // 0: a set-up error
    };
    // A setting has to be the page number's plain digits and nothing else: a leading zero, sign,
    // blank or trailing letter refuses it, even around a number that exists. The row of twenty
    // nines is larger than 64 bits can hold, so a number that overflows must be refused and not
    // wrap round to some page.
    const Case cases[] = {
        {"437", 437}, {"850", 850}, {"852", 852}, {"858", 858}, {"866", 866}, {"869", 869},
        {"", 0},      {"438", 0},   {"1252", 0},  {"65001", 0}, {"0437", 0},  {" 850", 0},
        {"850 ", 0},  {"+850", 0},  {"-850", 0},  {"CP850", 0}, {"850x", 0},  {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting));
        const std::optional<CodePage> page = CodePage::FromSetting(c.setting);
        ASSERT_EQ(page.has_value(), c.number != 0);
        if (page) {
            EXPECT_EQ(page->Number(), c.number);
        }
    }
}

TEST(CodePage, ALetterTakesItsCapitalOnlyWhereThePageHoldsIt)
{
    struct Case {
        unsigned page;
        unsigned char byte;
        char32_t character;
        unsigned char capital;
    };
    // A capital depends on the page, not on the character alone: á is A0h in both 437 and 850, but
    // only 850 holds Á, so it gives B5h there and stays A0h in 437. In 866 no single offset works:
    // A0h goes to 80h, E0h to 90h and F1h to F0h. In 857 both i and ı become plain I, although the
    // page also holds İ.
    const Case cases[] = {
        {437, 'a', U'a', 'A'},   {437, '1', U'1', '1'},   {437, 0x81, U'ü', 0x9A}, {437, 0x82, U'é', 0x90},
        {437, 0x84, U'ä', 0x8E}, {437, 0x94, U'ö', 0x99}, {437, 0x87, U'ç', 0x80}, {437, 0xA4, U'ñ', 0xA5},
        {437, 0x9A, U'Ü', 0x9A}, {437, 0xA0, U'á', 0xA0}, {437, 0xE1, U'ß', 0xE1}, {437, 0x98, U'ÿ', 0x98},
        {437, 0xE6, U'µ', 0xE6}, {437, 0xE5, U'σ', 0xE4}, {437, 0xC3, U'├', 0xC3}, {850, 0xA0, U'á', 0xB5},
        {850, 0x9B, U'ø', 0x9D}, {850, 0xC6, U'ã', 0xC7}, {850, 0xD0, U'ð', 0xD1}, {850, 0xE7, U'þ', 0xE8},
        {850, 0xEC, U'ý', 0xED}, {850, 0x98, U'ÿ', 0x98}, {850, 0xD5, U'ı', 'I'},  {852, 0xA5, U'ą', 0xA4},
        {852, 0x9F, U'č', 0xAC}, {852, 0x88, U'ł', 0x9D}, {852, 0xD8, U'ě', 0xB7}, {852, 0x85, U'ů', 0xDE},
        {852, 0x8B, U'ő', 0x8A}, {852, 0xE1, U'ß', 0xE1}, {866, 0xA0, U'а', 0x80}, {866, 0xAF, U'п', 0x8F},
        {866, 0xE0, U'р', 0x90}, {866, 0xEF, U'я', 0x9F}, {866, 0xF1, U'ё', 0xF0}, {866, 0xF7, U'ў', 0xF6},
        {866, 0xB0, U'░', 0xB0}, {857, 'i', U'i', 'I'},   {857, 0x8D, U'ı', 'I'},  {857, 0x98, U'İ', 0x98},
        {857, 0xA7, U'ğ', 0xA6}, {737, 0x98, U'α', 0x80}, {737, 0xAA, U'ς', 0x91}, {737, 0xE1, U'ά', 0xEA},
        {858, 0xD5, U'€', 0xD5}, {869, 0x9B, U'ά', 0x86},
    };
    for (const Case& c : cases) {
        // The braces widen the byte to a number; streamed as it is, it would print as a character.
        // The page goes out before std::hex and so stays decimal.
        SCOPED_TRACE(::testing::Message() << c.page << " byte " << std::hex << unsigned{c.byte});
        const CodePage page = Page(c.page);
        EXPECT_EQ(page.CodePointOf(c.byte), c.character);
        EXPECT_EQ(page.ByteOf(c.character), c.byte);
        EXPECT_EQ(page.CapitalOf(c.byte), c.capital);
        // Where char is signed, 81h arrives as -127. The char overload has to give the same answer
        // as the unsigned one for such bytes too.
        EXPECT_EQ(page.CapitalOf(static_cast<char>(c.byte)), static_cast<char>(c.capital));
    }
}

TEST(CodePage, AHostNameSpellsItsDosBytesOrNone)
{
    using enum DosSpellingOutcome;
    using enum HostNameForm;
    struct Case {
        unsigned page;
        std::string_view hostName;
        HostNameResult expected;
    };
    // Room is counted in DOS bytes once the name reads as UTF-8: eight Ä, a dot and three Ä are 23
    // bytes on the host but 12 in the page, and fit. One bad byte anywhere makes the whole name
    // raw, and then each host byte counts: eleven Ä and FFh are 23 bytes, too long. For the same
    // reason € before FFh is spelled raw in 437, though that page has no euro. In new rows, mind
    // that a hex escape swallows any following hex digit, so a letter A to F after it needs a
    // split literal.
    const Case cases[] = {
        {437, "Q1.SHW", {Spelled, Utf8, "Q1.SHW"}},
        {437, "", {Spelled, Utf8, ""}},
        {437, "MÄRZ.CHT", {Spelled, Utf8, "M\x8ERZ.CHT"}},
        {437, "grün.cht", {Spelled, Utf8, "gr\x81n.cht"}},  // case is the caller's
        {850, "SØNDAG.CHT", {Spelled, Utf8, "S\x9DNDAG.CHT"}},
        {852, "GDAŃSK.CHT", {Spelled, Utf8, "GDA\xE3SK.CHT"}},
        {866, "МОСКВА.SHW", {Spelled, Utf8, "\x8C\x8E\x91\x8A\x82\x80.SHW"}},
        {858, "PREIS€.CHT", {Spelled, Utf8, "PREIS\xD5.CHT"}},
        // Characters the page lacks.
        {437, "PREIS€.CHT", {CharacterNotInPage, Utf8, ""}},
        {850, "PREIS€.CHT", {CharacterNotInPage, Utf8, ""}},
        {437, "SØNDAG.CHT", {CharacterNotInPage, Utf8, ""}},
        {437, "МОСКВА.SHW", {CharacterNotInPage, Utf8, ""}},
        {866, "MÄRZ.CHT", {CharacterNotInPage, Utf8, ""}},
        {437, "日本.CHT", {CharacterNotInPage, Utf8, ""}},
        {850, "日本.CHT", {CharacterNotInPage, Utf8, ""}},
        {852, "日本.CHT", {CharacterNotInPage, Utf8, ""}},
        {866, "日本.CHT", {CharacterNotInPage, Utf8, ""}},
        {437, "A😀.CHT", {CharacterNotInPage, Utf8, ""}},
        // No UTF-8: the bytes are the page's own.
        {437, "M\x8ERZ.CHT", {Spelled, RawBytes, "M\x8ERZ.CHT"}},
        {866, "\x8C\x8E\x91\x8A\x82\x80.SHW", {Spelled, RawBytes, "\x8C\x8E\x91\x8A\x82\x80.SHW"}},
        {437, "A\xC3", {Spelled, RawBytes, "A\xC3"}},                        // cut short at the end
        {437, "AB\xE2\x82.CHT", {Spelled, RawBytes, "AB\xE2\x82.CHT"}},      // cut short inside
        {437, "\xC0\xAE.CHT", {Spelled, RawBytes, "\xC0\xAE.CHT"}},          // overlong
        {437, "\xED\xA0\x80.CHT", {Spelled, RawBytes, "\xED\xA0\x80.CHT"}},  // a surrogate
        {437, "\xF4\x90\x80\x80", {Spelled, RawBytes, "\xF4\x90\x80\x80"}},  // beyond U+10FFFF
        {437, "€\xFF", {Spelled, RawBytes, "\xE2\x82\xAC\xFF"}},             // read whole before judged
        {437, "ÄÄÄÄÄÄÄÄÄÄÄ\xFF", {TooLong, RawBytes, ""}},
        // More DOS bytes than the room.
        {437, "ABCDEFGH.CHTX", {TooLong, Utf8, ""}},
        {437, "ÄÄÄÄÄÄÄÄ.ÄÄÄ", {Spelled, Utf8, "\x8E\x8E\x8E\x8E\x8E\x8E\x8E\x8E.\x8E\x8E\x8E"}},
        {437, "ÄÄÄÄÄÄÄÄ.ÄÄÄÄ", {TooLong, Utf8, ""}},
        {437, "\x8E\x8E\x8E\x8E\x8E\x8E\x8E\x8E\x8E.\x8E\x8E\x8E", {TooLong, RawBytes, ""}},
        {437, "A-long-ascii-name-of-more-than-four-bytes-a-character", {TooLong, Utf8, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.page << " " << c.hostName);
        const HostNameResult result = Spell(Page(c.page), c.hostName);
        EXPECT_EQ(result.outcome, c.expected.outcome);
        // Form and bytes are compared for spelled names only; in the other rows they just fill the
        // structure.
        if (c.expected.outcome != Spelled) continue;
        EXPECT_EQ(result.form, c.expected.form);
        EXPECT_EQ(result.bytes, c.expected.bytes);
    }
}

TEST(CodePage, EveryByteOfEveryPageComesBackThroughItsCharacterAndItsUtf8)
{
    for (const CodePage& page : CodePage::Available()) {
        // The counter is wider than a byte because an unsigned char would wrap from 255 to 0 and
        // the loop would never end.
        for (unsigned value = 0; value < 256; ++value) {
            SCOPED_TRACE(::testing::Message() << page.Number() << " byte " << std::hex << value);
            const auto byte = static_cast<unsigned char>(value);
            // Built by count, so byte 0 is a string of one character and not an empty one.
            const std::string dosBytes(1, static_cast<char>(byte));
            // A capital is its own capital.
            EXPECT_EQ(page.CapitalOf(page.CapitalOf(byte)), page.CapitalOf(byte));
            const std::optional<char32_t> character = page.CodePointOf(byte);
            // Only the upper half may have gaps. Such a byte is its own capital, is refused where
            // a name must be exact, and turns into U+FFFD, EF BF BD in UTF-8, where replacing is
            // allowed.
            if (!character) {
                EXPECT_GE(value, 0x80u);
                EXPECT_EQ(page.CapitalOf(byte), byte);
                EXPECT_EQ(Utf8Of(page, dosBytes, BytesWithoutCharacter::Refused), std::nullopt);
                EXPECT_EQ(Utf8Of(page, dosBytes, BytesWithoutCharacter::Replaced), "\xEF\xBF\xBD");
                continue;
            }
            // The lower half is ASCII in all pages, control codes included: byte 0Dh is U+000D and
            // not a graphic sign.
            if (value < 0x80) {
                EXPECT_EQ(*character, value);
            }
            EXPECT_EQ(page.ByteOf(*character), byte);
            const std::optional<std::string> utf8 = Utf8Of(page, dosBytes, BytesWithoutCharacter::Refused);
            // Stops the test here, since the lines below dereference the value.
            ASSERT_TRUE(utf8);
            EXPECT_LE(utf8->size(), utf8BytesPerDosByte);
            const HostNameResult back = Spell(page, *utf8);
            EXPECT_EQ(back.outcome, DosSpellingOutcome::Spelled);
            EXPECT_EQ(back.form, HostNameForm::Utf8);
            EXPECT_EQ(back.bytes, dosBytes);
        }
    }
}

TEST(CodePage, Page858IsPage850WithTheEuroAtD5)
{
    const CodePage page850 = Page(850);
    const CodePage page858 = Page(858);
    for (unsigned value = 0; value < 256; ++value) {
        SCOPED_TRACE(::testing::Message() << "byte " << std::hex << value);
        const auto byte = static_cast<unsigned char>(value);
        // The one byte on which the two pages differ; it is checked on its own after the loop.
        if (value == 0xD5) continue;
        EXPECT_EQ(page858.CodePointOf(byte), page850.CodePointOf(byte));
        EXPECT_EQ(page858.CapitalOf(byte), page850.CapitalOf(byte));
    }
    EXPECT_EQ(page850.CodePointOf(0xD5), U'ı');
    EXPECT_EQ(page858.CodePointOf(0xD5), U'€');
    // The euro takes the place of ı and does not move it elsewhere, so 858 has no byte for ı at
    // all.
    EXPECT_EQ(page858.ByteOf(U'ı'), std::nullopt);
}

TEST(CodePage, DosBytesPrintAsUtf8)
{
    struct Case {
        unsigned page;
        std::string_view dosBytes;
        std::string_view printed;
    };
    // The last row gives its length because a view made from the bare literal would end at the
    // zero byte and hold just the A.
    const Case cases[] = {
        {437, "Copying M\x8ERZ.CHT to A:\\M\x8ERZ.CHT\r\n", "Copying MÄRZ.CHT to A:\\MÄRZ.CHT\r\n"},
        {437, "\xC3\xC4\xB4 GR\x9AN.SHW", "├─┤ GRÜN.SHW"},
        {850, "S\x9DNDAG.CHT", "SØNDAG.CHT"},
        {852, "GDA\xE3SK.CHT", "GDAŃSK.CHT"},
        {866, "\x8C\x8E\x91\x8A\x82\x80", "МОСКВА"},
        {858, "PREIS\xD5", "PREIS€"},
        {869, "\x80X\x86", "\xEF\xBF\xBDXΆ"},  // 80h is no character of 869
        {437, std::string_view("A\0B", 3), std::string_view("A\0B", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.page << " " << c.printed);
        // Text already in the line shows that the call appends and leaves what was there
        // untouched.
        std::string line = "> ";
        AppendUtf8OfDosBytes(Page(c.page), c.dosBytes, line);
        EXPECT_EQ(line, "> " + std::string(c.printed));
    }

    // A host name is never guessed, and never cut inside a character.
    EXPECT_EQ(Utf8Of(Page(869), "\x86\x80", BytesWithoutCharacter::Refused), std::nullopt);
    // M takes one byte and Ä two, so 3 bytes of room are just enough. With 2 the result is nothing
    // at all, not a lone M.
    EXPECT_EQ(Utf8Of(Page(437), "M\x8E", BytesWithoutCharacter::Refused, 3), "MÄ");
    EXPECT_EQ(Utf8Of(Page(437), "M\x8E", BytesWithoutCharacter::Refused, 2), std::nullopt);
}

TEST(CodePage, Utf8HoldsWellFormedCharactersOnly)
{
    struct Case {
        std::string_view text;
        char32_t character;  // of the first character
        std::size_t length;  // 0: none starts the text
    };
    // The refused rows sit right at the limits. C1 BF would be U+007F, E0 9F BF U+07FF and F0 8F
    // BF BF U+FFFF, each the largest value that fits a shorter form. ED A0 80 and ED BF BF are the
    // first and last surrogates, D800h and DFFFh, and F4 90 80 80 is 110000h, one past the highest
    // character.
    const Case cases[] = {
        {"A", U'A', 1},
        {"é", U'é', 2},
        {"€", U'€', 3},
        {"😀", U'😀', 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"", 0, 0},
        {"\x80", 0, 0},          // a continuation byte first
        {"\xC3", 0, 0},          // cut short
        {"\xE2\x28\xA1", 0, 0},  // no continuation byte
        {"\xC1\xBF", 0, 0},      // overlong forms
        {"\xE0\x9F\xBF", 0, 0},
        {"\xF0\x8F\xBF\xBF", 0, 0},
        {"\xED\xA0\x80", 0, 0},  // surrogates
        {"\xED\xBF\xBF", 0, 0},
        {"\xF4\x90\x80\x80", 0, 0},      // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", 0, 0},  // five-byte forms
        {"\xFF", 0, 0},
    };
    for (const Case& c : cases) {
        // PrintToString escapes the malformed bytes, which keeps the trace readable.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        const Utf8Character decoded = DecodeUtf8Character(c.text);
        EXPECT_EQ(decoded.length, c.length);
        // No row holds more than one character, so a text is valid exactly when the decoded length
        // covers it. The empty text fits the rule too: nothing decodes, 0 equals 0, and it is
        // valid.
        EXPECT_EQ(IsValidUtf8(c.text), c.length == c.text.size());
        if (c.length == 0) continue;
        EXPECT_EQ(decoded.codePoint, c.character);
        std::array<char, maxUtf8Length> encoded{};
        const std::size_t length = EncodeUtf8(c.character, encoded);
        EXPECT_EQ(std::string_view(encoded.data(), length), c.text.substr(0, c.length));
    }
    EXPECT_TRUE(IsValidUtf8("MÄRZ.CHT"));
    EXPECT_FALSE(IsValidUtf8("M\x8ERZ.CHT"));
    // A good start is not enough: the check has to run to the end to meet the lead byte that
    // nothing follows.
    EXPECT_FALSE(IsValidUtf8("MÄRZ.CH\xC3"));

    std::array<char, maxUtf8Length> encoded{};
    // Zero is the encoder's refusal. The values tried are both ends of the surrogate range and the
    // first number past U+10FFFF.
    EXPECT_EQ(EncodeUtf8(0xD800, encoded), 0u);
    EXPECT_EQ(EncodeUtf8(0xDFFF, encoded), 0u);
    EXPECT_EQ(EncodeUtf8(0x110000, encoded), 0u);
}

// The tables are generated from glibc's iconv at build time; the iconv tool is a second reading of
// the same source, through another path than the generator's.
TEST(CodePage, EveryPageReadsAsTheIconvToolReadsIt)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the iconv tool is the POSIX host's";
#else
    if (std::system("command -v iconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no iconv tool on this host";
    TempTree tree;
    // Each byte of the upper half on a line of its own: iconv -c leaves a byte without a character
    // out, so its line stays empty.
    std::string input;
    // The line breaks keep the bytes apart, so a gap in the page cannot shift the ones after it.
    // 0Ah lies in the lower half and cannot be mistaken for a byte under test.
    for (unsigned value = 0x80; value < 0x100; ++value) {
        input += static_cast<char>(value);
        input += '\n';
    }
    const std::filesystem::path inputPath = tree.Write("upper-half", input);
    for (const CodePage& page : CodePage::Available()) {
        SCOPED_TRACE(page.Number());
        // The quotes keep a temporary path with blanks in it one argument for the shell.
        const std::string command = "iconv -c -f CP" + std::to_string(page.Number()) + " -t UTF-8 '" +
                                    inputPath.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        // Reads until nothing more comes, since a pipe may hand over its output in pieces.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
        pclose(pipe);

        std::string expected;
        // Built in the same order and line by line as the input. Refused with an empty fallback
        // matches the tool's empty line; Replaced would put U+FFFD there and fail on any page with
        // gaps.
        for (unsigned value = 0x80; value < 0x100; ++value) {
            expected +=
                Utf8Of(page, std::string(1, static_cast<char>(value)), BytesWithoutCharacter::Refused).value_or("");
            expected += '\n';
        }
        EXPECT_EQ(output, expected);
    }
#endif
}

}  // namespace
}  // namespace reelpack::testing
