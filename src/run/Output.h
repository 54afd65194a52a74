#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "dos/BoundedText.h"

namespace reelpack {

// How the channel ends a line. The DOS forms end every line in CR LF, as on the DOS console; the
// host's own words (--help, --version, the host forms) end theirs as the host's tools do.
enum class LineEnd : std::uint8_t { crLf, host };

// The one text-output channel. A line is built from pieces and ended explicitly, in the channel's
// one line end; bytes are written exactly as the texts hold them.
class Output {
public:
    // With no sink the output is only collected, which is what the tests read.
    explicit Output(std::FILE* sink = nullptr, LineEnd lineEnd = LineEnd::crLf) : sink_(sink), lineEnd_(lineEnd) {}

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

    // The host's error number of the first write that failed, or 0. The DOS forms never look at it
    // (the DOS program did not test its writes); the host forms end with status 1 when it is set.
    int WriteError() const { return writeError_; }

    // Everything written so far (only when there is no sink).
    const std::string& Collected() const { return collected_; }

private:
    void NoteFailure();

    std::FILE* sink_;
    LineEnd lineEnd_;
    int writeError_ = 0;
    std::string collected_;
};

}  // namespace reelpack
