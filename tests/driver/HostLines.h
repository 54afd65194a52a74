#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunBinary.h"

namespace reelpack::testing {

// Lines as the host forms print them: each ended in LF alone.
inline std::string HostLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A usage or set-up error of the host forms: nothing on standard output, one line on standard
// error that holds `part`, and the exit status 2.
inline void ExpectUsageError(const BinaryResult& result, const std::string& part)
{
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    ASSERT_TRUE(result.err.starts_with("reelpack: ")) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
}

}  // namespace reelpack::testing
