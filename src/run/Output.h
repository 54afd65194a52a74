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

// What the channel does with a control byte in a text. The DOS forms print DOS's bytes as they are,
// as DOS did; the host forms show every C0 control and DEL as '?', since a name or text read from a
// file could otherwise forge a line of the report or drive the terminal. The program's own texts
// hold no control byte, and lines are ended by EndLine alone.
enum class ControlBytes : std::uint8_t { asTheyAre, shownAsQuestionMarks };

// The one text-output channel. A line is built from pieces and ended explicitly, in the channel's
// one line end; bytes are written exactly as the texts hold them.
class Output {
public:
    // With no sink the output is only collected, which is what the tests read.
    explicit Output(std::FILE* sink = nullptr, LineEnd lineEnd = LineEnd::crLf,
                    ControlBytes controlBytes = ControlBytes::asTheyAre)
        : sink_(sink), lineEnd_(lineEnd), controlBytes_(controlBytes)
    {}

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

    // Set by the message line of a failed operation. The host forms end with status 1 after any
    // such line, even where the mode's closing line reads as a success (a chart that could not be
    // read leaves its links unchecked).
    void NoteErrorLine() { errorLineWritten_ = true; }
    bool ErrorLineWritten() const { return errorLineWritten_; }

    // The host's error number of the first write that failed, or 0. The DOS forms never look at it
    // (the DOS program did not test its writes); the host forms end with status 1 when it is set.
    int WriteError() const { return writeError_; }

    // Everything written so far (only when there is no sink).
    const std::string& Collected() const { return collected_; }

private:
    void NoteFailure();
    void WriteBytes(std::string_view bytes);

    std::FILE* sink_;
    LineEnd lineEnd_;
    ControlBytes controlBytes_;
    int writeError_ = 0;
    bool errorLineWritten_ = false;
    std::string collected_;
};

}  // namespace reelpack
