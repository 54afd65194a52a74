#pragma once

#include <cstdint>

#include "dos/BoundedText.h"
#include "dos/Dos.h"
#include "run/Output.h"

namespace reelpack {

// One message line for a non-zero status.
void ReportError(Output& out, DosStatus code);

// The 13 lines of the usage text, each exactly 57 characters wide.
void ShowUsage(Output& out);

// `count` blanks; nothing for a count below 1.
void WriteBlanks(Output& out, std::int16_t count);

// Removes the first run of blanks inside the text, so that a name stored in the package's padded
// form (SALES   .CHT) reads as the file's name (SALES.CHT).
template <std::size_t N>
void CloseBlankGap(BoundedText<N>& text)
{
    const std::string_view view = text.View();
    const std::size_t first = view.find(' ');
    if (first == std::string_view::npos) return;
    std::size_t end = first;
    while (end < view.size() && view[end] == ' ') ++end;
    text.Erase(first, end - first);
}

}  // namespace reelpack
