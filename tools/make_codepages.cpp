// Writes the tables of the DOS code pages as C++ source, from the standard source for them on the
// build host: each byte's character from glibc's iconv, each letter's capital from towupper in
// C.UTF-8. The build runs it on the build host, also when the program is cross-built for Windows,
// so that the POSIX and the Windows program hold the very same tables: Windows' own code page
// functions differ from these on some pages and lack 858.
//
//   make_codepages OUTPUT.cpp
//
// A page that this glibc's iconv lacks is left out (and said so on standard error); the program
// then refuses it as it refuses a page DOS never shipped.

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <iconv.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#if !defined(__GLIBC__)
#error "The code page tables are glibc's: build them on a glibc host (the Windows build included)."
#endif
#include <gnu/libc-version.h>

namespace {

// The pages DOS shipped, the default first.
constexpr unsigned pageNumbers[] = {437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869};
constexpr unsigned defaultPage = 437;

struct Page {
    unsigned number = 0;
    std::string iconvName;
    std::uint32_t upperHalf[128] = {};  // 0: iconv gives the byte no character
    std::uint8_t capitals[256] = {};
};

class Converter {
public:
    explicit Converter(const std::string& name) : handle_(iconv_open("UTF-32LE", name.c_str())) {}
    ~Converter()
    {
        if (Opened()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Opened() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::uint32_t> CharacterOf(std::uint8_t byte)
    {
        char in = static_cast<char>(byte);
        unsigned char out[8] = {};
        char* inPointer = &in;
        char* outPointer = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(handle_, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
            return std::nullopt;
        }
        // A byte that gives more than one character (none does on these pages) has no single one.
        if (sizeof out - outLeft != 4) return std::nullopt;
        std::uint32_t character = 0;
        for (int i = 3; i >= 0; --i) character = character << 8 | out[i];
        return character;
    }

private:
    iconv_t handle_;
};

std::optional<std::uint8_t> ByteOf(const Page& page, std::uint32_t character)
{
    if (character < 0x80) return static_cast<std::uint8_t>(character);
    for (unsigned i = 0; i < 128; ++i) {
        if (page.upperHalf[i] == character) return static_cast<std::uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

std::optional<Page> ReadPage(unsigned number)
{
    Page page;
    page.number = number;
    for (const char* prefix : {"IBM", "CP"}) {
        const std::string name = prefix + std::to_string(number);
        Converter converter(name);
        if (!converter.Opened()) continue;
        page.iconvName = name;
        for (unsigned i = 0; i < 128; ++i) {
            page.upperHalf[i] = converter.CharacterOf(static_cast<std::uint8_t>(0x80 + i)).value_or(0);
        }
        break;
    }
    if (page.iconvName.empty()) return std::nullopt;

    // Bytes 00h-7Fh are ASCII on every page, as DOS took them in names (iconv's 864 gives 25h an
    // Arabic percent sign, which no name holds).
    for (unsigned byte = 0; byte < 256; ++byte) {
        page.capitals[byte] = static_cast<std::uint8_t>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
    }
    for (unsigned i = 0; i < 128; ++i) {
        const std::uint32_t character = page.upperHalf[i];
        if (character == 0) continue;
        const auto capital = static_cast<std::uint32_t>(std::towupper(static_cast<wint_t>(character)));
        if (capital == character) continue;
        // A letter whose capital the page lacks stays as it is, as DOS left it.
        if (const std::optional<std::uint8_t> byte = ByteOf(page, capital)) page.capitals[0x80 + i] = *byte;
    }
    return page;
}

std::string Hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

void WritePage(std::ostringstream& out, const Page& page)
{
    out << "    // " << page.iconvName << "\n    {" << page.number << ",\n     {{";
    for (unsigned i = 0; i < 128; ++i) {
        out << (i % 8 == 0 ? "\n       " : " ") << Hex(page.upperHalf[i], 4) << ",";
    }
    out << "\n     }},\n     {{";
    for (unsigned i = 0; i < 256; ++i) out << (i % 16 == 0 ? "\n       " : " ") << Hex(page.capitals[i], 2) << ",";
    out << "\n     }},\n     {{";

    // The characters in code point order, for the look-up of a character's byte. A character
    // that two bytes give (none does on these pages) keeps the lower byte.
    std::vector<std::pair<std::uint32_t, unsigned>> byCharacter;
    for (unsigned i = 0; i < 128; ++i) {
        const std::uint32_t character = page.upperHalf[i];
        if (character < 0x80) continue;
        bool seen = false;
        for (const auto& entry : byCharacter) seen = seen || entry.first == character;
        if (!seen) byCharacter.emplace_back(character, 0x80 + i);
    }
    for (std::size_t i = 1; i < byCharacter.size(); ++i) {
        for (std::size_t j = i; j > 0 && byCharacter[j - 1].first > byCharacter[j].first; --j) {
            std::swap(byCharacter[j - 1], byCharacter[j]);
        }
    }
    for (std::size_t i = 0; i < 128; ++i) {
        const auto entry = i < byCharacter.size() ? byCharacter[i] : std::pair<std::uint32_t, unsigned>{0, 0};
        out << (i % 6 == 0 ? "\n       " : " ") << "{" << Hex(entry.first, 4) << ", " << Hex(entry.second, 2) << "},";
    }
    out << "\n     }},\n     " << byCharacter.size() << "},\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_codepages OUTPUT.cpp\n");
        return 2;
    }
    // The capitals are towupper's in C.UTF-8, whatever locale the build runs in.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8") && !std::setlocale(LC_CTYPE, "C.utf8")) {
        std::fprintf(stderr, "make_codepages: this host has no C.UTF-8 locale\n");
        return 1;
    }

    std::vector<Page> pages;
    for (const unsigned number : pageNumbers) {
        if (std::optional<Page> page = ReadPage(number)) {
            pages.push_back(*page);
        } else if (number == defaultPage) {
            std::fprintf(stderr, "make_codepages: glibc's iconv has no code page %u, the default\n", number);
            return 1;
        } else {
            std::fprintf(stderr, "make_codepages: glibc's iconv has no code page %u; it is left out\n", number);
        }
    }

    std::ostringstream out;
    out << "// Generated at build time by tools/make_codepages.cpp, from GNU libc " << gnu_get_libc_version()
        << ":\n// each byte's character from iconv, each letter's capital from towupper in C.UTF-8. The build\n"
           "// writes it anew; edits are lost.\n\n"
           "#include \"dos/CodePageTables.h\"\n\nnamespace reelpack::detail {\n\nnamespace {\n\n"
           "const CodePageTable tables[] = {\n";
    for (const Page& page : pages) WritePage(out, page);
    out << "};\n\n}  // namespace\n\nstd::span<const CodePageTable> CodePageTables() { return tables; }\n\n"
           "}  // namespace reelpack::detail\n";

    // Written aside and renamed, so that a build cut off leaves no half table to compile.
    const std::string target = argv[1];
    const std::string written = target + ".part";
    {
        std::ofstream file(written, std::ios::binary | std::ios::trunc);
        file << out.str();
        file.close();
        if (!file) {
            std::fprintf(stderr, "make_codepages: cannot write %s\n", written.c_str());
            return 1;
        }
    }
    if (std::rename(written.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "make_codepages: cannot write %s: %s\n", target.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
