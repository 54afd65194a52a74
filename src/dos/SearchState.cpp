#include "dos/SearchState.h"

#include <algorithm>
#include <span>

namespace reelpack {

namespace {

// Offsets within the 21 bytes of search state.
constexpr std::size_t keyIdOffset = 0;  // 2 bytes
constexpr std::size_t progressOffset = 2;
constexpr std::size_t stepOffset = 3;
constexpr std::size_t hasLastNameOffset = 4;
constexpr std::size_t lastNameOffset = 5;   // 11 bytes
constexpr std::size_t positionOffset = 16;  // 2 bytes
constexpr std::size_t checkOffset = 18;     // 2 bytes over everything before it
constexpr std::uint8_t stateMark = 0xA5;    // in the byte after the check
constexpr std::size_t markOffset = 20;

std::span<std::uint8_t> StateBytes(FindBuffer& buffer)
{
    return std::span<std::uint8_t>(buffer.bytes).subspan(FindBuffer::searchStateOffset, FindBuffer::searchStateSize);
}

std::span<const std::uint8_t> StateBytes(const FindBuffer& buffer)
{
    return std::span<const std::uint8_t>(buffer.bytes)
        .subspan(FindBuffer::searchStateOffset, FindBuffer::searchStateSize);
}

// Fletcher's check, so that a buffer whose bytes were changed is not taken for a search. Every
// search stores and loads it, so the sums are reduced once at the end: over 18 bytes they cannot
// overflow, and the remainders are those of the sums reduced at every step.
std::uint16_t CheckOf(std::span<const std::uint8_t> state)
{
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    for (std::size_t i = 0; i < checkOffset; ++i) {
        first += state[i];
        second += first;
    }
    return static_cast<std::uint16_t>(((second % 255u) << 8) | (first % 255u));
}

}  // namespace

void StoreSearchState(FindBuffer& buffer, const SearchState& state)
{
    const std::span<std::uint8_t> bytes = StateBytes(buffer);
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    setU16At(bytes, keyIdOffset, state.keyId);
    setU8At(bytes, progressOffset, static_cast<std::uint8_t>(state.progress));
    setU8At(bytes, stepOffset, state.cursor.step);
    setU8At(bytes, hasLastNameOffset, state.cursor.lastName ? 1 : 0);
    if (state.cursor.lastName) {
        for (std::size_t i = 0; i < fcbLength; ++i) {
            setU8At(bytes, lastNameOffset + i, static_cast<std::uint8_t>((*state.cursor.lastName)[i]));
        }
    }
    setU16At(bytes, positionOffset, state.cursor.position);
    setU16At(bytes, checkOffset, CheckOf(bytes));
    setU8At(bytes, markOffset, stateMark);
}

void StoreFinishedSearch(FindBuffer& buffer)
{
    const std::span<std::uint8_t> bytes = StateBytes(buffer);
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    setU8At(bytes, markOffset, stateMark);
}

std::optional<SearchState> LoadSearchState(const FindBuffer& buffer)
{
    const std::span<const std::uint8_t> bytes = StateBytes(buffer);
    if (u8At(bytes, markOffset) != stateMark || u16At(bytes, checkOffset) != CheckOf(bytes)) return std::nullopt;
    const std::uint8_t progress = u8At(bytes, progressOffset);
    if (progress > static_cast<std::uint8_t>(SearchProgress::Going)) return std::nullopt;
    SearchState state;
    state.keyId = u16At(bytes, keyIdOffset);
    state.progress = static_cast<SearchProgress>(progress);
    state.cursor.step = u8At(bytes, stepOffset);
    if (u8At(bytes, hasLastNameOffset) != 0) {
        FcbName name{};
        for (std::size_t i = 0; i < fcbLength; ++i) name[i] = static_cast<char>(u8At(bytes, lastNameOffset + i));
        state.cursor.lastName = name;
    }
    state.cursor.position = u16At(bytes, positionOffset);
    return state;
}

}  // namespace reelpack
