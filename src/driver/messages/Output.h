#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "dos/BoundedText.h"

namespace reelpack {

// The one text-output channel. A line is built from pieces and ended explicitly; every line ends
// in CR LF, as on the DOS console, and bytes are written exactly as the texts hold them.
class Output {
public:
    // With no sink the output is only collected, which is what the tests read.
    explicit Output(std::FILE* sink = nullptr) : sink_(sink) {}

    void Write(std::string_view text);
    template <std::size_t N>
    void Write(const BoundedText<N>& text)
    {
        Write(text.View());
    }
    void WriteChar(char c) { Write(std::string_view(&c, 1)); }
    // A signed 16-bit number right-aligned in `width` characters; a field too narrow grows to fit.
    void WriteNumber(std::int16_t value, int width = 14);
    void EndLine();

    // Everything written so far (only when there is no sink).
    const std::string& Collected() const { return collected_; }

private:
    std::FILE* sink_;
    std::string collected_;
};

}  // namespace reelpack
