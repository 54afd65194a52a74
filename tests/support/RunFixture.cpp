/*
 * Builds a run for a test by attaching the host drives first and then installing the
 * critical-error handler.
 */
#include "support/RunFixture.h"

#include <gtest/gtest.h>

#include <string>

#include "support/HostDrives.h"

namespace reelpack::testing {

std::unique_ptr<Run> MakeAttachedRun(const std::map<char, std::filesystem::path>& drives,
                                     const std::filesystem::path& hostCurrentDirectory)
{
    auto run = std::make_unique<Run>();
    std::string error;
    // An ASSERT cannot be used in a function that returns a value, so a refused set-up still
    // returns the run.
    EXPECT_TRUE(DosAttachHost(run->dos, HostConfigFor(drives, hostCurrentDirectory), error)) << error;
    DosInstallCriticalErrorHandler(run->dos);
    return run;
}

}  // namespace reelpack::testing
