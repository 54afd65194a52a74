// A run that Ctrl-C, Ctrl-Break or closing the console ends removes its temporary files first and
// leaves no commit behind: the console handler's last act, checked in a process of its own.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/windows/TemporaryFiles.h"
#include "support/HostCalls.h"
#include "support/TempTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// The death test runs this test again in a child process, which inherits the variable: both
// then name the same files.
fs::path SharedPath(const char* variable, const std::string& name)
{
    if (std::getenv(variable) == nullptr) {
        PutEnvironment(variable, (fs::temp_directory_path() / (name + std::to_string(GetCurrentProcessId()))).string());
    }
    return fs::path(std::getenv(variable));
}

TEST(ConsoleEnd, RemovesTheRememberedTemporaryFilesAndEndsWithTheGivenCode)
{
    const fs::path temporary = SharedPath("REELPACK_TEST_TEMPORARY", "reelpack-console-end-");
    const fs::path committed = SharedPath("REELPACK_TEST_KEPT", "reelpack-console-kept-");
    WriteFileBytes(committed, BytesOf("kept"));
    EXPECT_EXIT(
        {
            // Held open with every sharing mode, as the run's own handles are.
            const HANDLE open = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (open == INVALID_HANDLE_VALUE || !windows::RememberTemporaryFile(temporary.wstring())) std::exit(1);
            windows::RemoveTemporaryFilesAndEnd(42);
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_FALSE(Exists(temporary));
    // A file that was never remembered is not touched.
    EXPECT_EQ(ReadFileBytes(committed), BytesOf("kept"));
    fs::remove(committed);
}

}  // namespace
}  // namespace reelpack::testing
