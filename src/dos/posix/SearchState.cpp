/*
 * Packs the position of a directory search into the search state bytes of a find buffer and reads
 * it back. Storing clears those bytes, writes the fields and seals them with a check; loading
 * tests the signature and the check before it believes any other field, and gives nothing when
 * either fails. No state is kept here, so each buffer carries its own search.
 */
#include "dos/posix/SearchState.h"

#include <span>

namespace reelpack::posix {

namespace {

// Offsets within the 21 bytes of search state.
constexpr std::size_t signatureOffset = 0;  // 2 bytes
constexpr std::size_t keyIdOffset = 2;      // 2 bytes
constexpr std::size_t phaseOffset = 4;
constexpr std::size_t hasLastNameOffset = 5;
constexpr std::size_t lastNameOffset = 6;   // 11 bytes
// The name ends at byte 16. Bytes 17 and 18 hold no field and are stored as zero, but the check
// covers them too.
constexpr std::size_t checkOffset = 19;     // 2 bytes over everything before it
constexpr std::uint16_t signature = 0x5352;

std::span<std::uint8_t> StateBytes(FindBuffer& buffer)
{
    return std::span<std::uint8_t>(buffer.bytes).subspan(FindBuffer::searchStateOffset, FindBuffer::searchStateSize);
}

std::span<const std::uint8_t> StateBytes(const FindBuffer& buffer)
{
    return std::span<const std::uint8_t>(buffer.bytes).subspan(FindBuffer::searchStateOffset,
                                                               FindBuffer::searchStateSize);
}

// Fletcher's check, so that a buffer whose bytes were changed is not taken for a search.
std::uint16_t CheckOf(std::span<const std::uint8_t> state)
{
    unsigned first = 0;
    unsigned second = 0;
    for (std::size_t i = 0; i < checkOffset; ++i) {
        // The second sum adds up the running first one, so the order of the bytes counts: 1, 2
        // gives 3 and 4, while 2, 1 gives 3 and 5.
        first = (first + state[i]) % 255u;
        second = (second + first) % 255u;
    }
    return static_cast<std::uint16_t>((second << 8) | first);
}

}  // namespace

void StoreSearchState(FindBuffer& buffer, const SearchState& state)
{
    const std::span<std::uint8_t> bytes = StateBytes(buffer);
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    setU16At(bytes, signatureOffset, signature);
    setU16At(bytes, keyIdOffset, state.keyId);
    setU8At(bytes, phaseOffset, static_cast<std::uint8_t>(state.phase));
    setU8At(bytes, hasLastNameOffset, state.lastName ? 1 : 0);
    if (state.lastName) {
        for (std::size_t i = 0; i < fcbLength; ++i) {
            setU8At(bytes, lastNameOffset + i, static_cast<std::uint8_t>((*state.lastName)[i]));
        }
    }
    // Comes last, since it covers every byte written above.
    setU16At(bytes, checkOffset, CheckOf(bytes));
}

std::optional<SearchState> LoadSearchState(const FindBuffer& buffer)
{
    const std::span<const std::uint8_t> bytes = StateBytes(buffer);
    // A buffer of zeros has a matching check of 0, so it is the signature that refuses it.
    if (u16At(bytes, signatureOffset) != signature || u16At(bytes, checkOffset) != CheckOf(bytes)) {
        return std::nullopt;
    }
    const std::uint8_t phase = u8At(bytes, phaseOffset);
    // Tested as a number, before the cast could make a phase that has no name.
    if (phase > static_cast<std::uint8_t>(SearchPhase::Names)) return std::nullopt;
    SearchState state;
    state.keyId = u16At(bytes, keyIdOffset);
    state.phase = static_cast<SearchPhase>(phase);
    if (u8At(bytes, hasLastNameOffset) != 0) {
        FcbName name{};
        for (std::size_t i = 0; i < fcbLength; ++i) name[i] = static_cast<char>(u8At(bytes, lastNameOffset + i));
        state.lastName = name;
    }
    return state;
}

}  // namespace reelpack::posix
