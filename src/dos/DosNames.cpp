#include "dos/DosNames.h"

namespace reelpack {

namespace {

FcbName BlankFcb()
{
    FcbName fcb;
    fcb.fill(' ');
    return fcb;
}

std::string_view WithoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Fills one part (base or extension) of the padded form the way DOS parses it: characters are
// taken up to the part's length, a `*` fills the rest with `?` and ends the part, and whatever
// stands beyond the part's length is dropped. Returns false on a character DOS refuses.
bool FillPart(std::string_view part, char* target, std::size_t length, bool& hasWildcards)
{
    std::size_t position = 0;
    for (char c : part) {
        if (position == length) break;
        if (c == '*') {
            for (; position < length; ++position) target[position] = '?';
            hasWildcards = true;
            break;
        }
        // A blank is no DOS name character, so one inside a base name ("SAL ES") makes a name
        // that matches no entry rather than being squeezed out.
        if (c == '?') {
            hasWildcards = true;
        } else {
            const NameByte kind = NameByteOf(static_cast<unsigned char>(c));
            if (kind == NameByte::LowerCase) {
                c = UpperCaseAscii(c);
            } else if (kind != NameByte::Kept) {
                return false;
            }
        }
        target[position++] = c;
    }
    return true;
}

}  // namespace

std::string UpperCaseAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result) c = UpperCaseAscii(c);
    return result;
}

std::optional<ParsedComponent> ParseComponent(std::string_view component)
{
    // Built where it is returned: every look-up of a name parses it, and a copy of a form built
    // byte by byte waits for those bytes to land.
    std::optional<ParsedComponent> result(std::in_place);
    ParsedComponent& parsed = *result;
    parsed.fcb = BlankFcb();
    // The package stores names padded to "SALES   .CHT", and DOS ignores the blanks in front of
    // the dot and at the end, so they are dropped before anything else looks at the name.
    const std::string_view trimmed = WithoutTrailingBlanks(component);
    if (trimmed == ".") {
        parsed.fcb[0] = '.';
        parsed.isDot = true;
        return result;
    }
    if (trimmed == "..") {
        parsed.fcb[0] = '.';
        parsed.fcb[1] = '.';
        parsed.isDotDot = true;
        return result;
    }
    const std::size_t dot = trimmed.find('.');
    const std::string_view base = WithoutTrailingBlanks(trimmed.substr(0, dot));
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : trimmed.substr(dot + 1);
    if (base.empty() || !FillPart(base, parsed.fcb.data(), fcbBaseLength, parsed.hasWildcards) ||
        !FillPart(extension, parsed.fcb.data() + fcbBaseLength, fcbExtensionLength, parsed.hasWildcards)) {
        result.reset();
    }
    return result;
}

std::optional<std::string> VisibleDosName(std::string_view hostName)
{
    const std::size_t dot = hostName.find('.');
    const std::string_view base = hostName.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : hostName.substr(dot + 1);
    if (base.empty() || base.size() > fcbBaseLength) return std::nullopt;
    if (dot != std::string_view::npos && (extension.empty() || extension.size() > fcbExtensionLength)) {
        return std::nullopt;
    }
    for (char c : base) {
        if (!IsDosNameCharacter(static_cast<unsigned char>(c))) return std::nullopt;
    }
    for (char c : extension) {
        if (!IsDosNameCharacter(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return UpperCaseAscii(hostName);
}

DosNameParts DosNamePartsOf(const FcbName& fcb)
{
    return {WithoutTrailingBlanks(std::string_view(fcb.data(), fcbBaseLength)),
            WithoutTrailingBlanks(std::string_view(fcb.data() + fcbBaseLength, fcbExtensionLength))};
}

std::string DosNameOf(const FcbName& fcb)
{
    const DosNameParts parts = DosNamePartsOf(fcb);
    std::string name(parts.base);
    if (!parts.extension.empty()) {
        name += '.';
        name += parts.extension;
    }
    return name;
}

FcbName FcbOf(std::string_view dosName)
{
    FcbName fcb = BlankFcb();
    if (dosName == "." || dosName == "..") {
        for (std::size_t i = 0; i < dosName.size(); ++i) fcb[i] = '.';
        return fcb;
    }
    const std::size_t dot = dosName.find('.');
    const std::string_view base = dosName.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : dosName.substr(dot + 1);
    for (std::size_t i = 0; i < base.size() && i < fcbBaseLength; ++i) fcb[i] = base[i];
    for (std::size_t i = 0; i < extension.size() && i < fcbExtensionLength; ++i) fcb[fcbBaseLength + i] = extension[i];
    return fcb;
}

bool MatchesPattern(const FcbName& pattern, const FcbName& name)
{
    for (std::size_t i = 0; i < fcbLength; ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

}  // namespace reelpack
