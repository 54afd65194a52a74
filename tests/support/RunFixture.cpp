#include "support/RunFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace reelpack::testing {

std::unique_ptr<Run> MakeAttachedRun(const std::map<char, std::filesystem::path>& drives,
                                     const std::filesystem::path& hostCurrentDirectory)
{
    HostConfig config;
    for (const auto& [letter, root] : drives) config.driveRoots[static_cast<std::size_t>(letter - 'A')] = root.string();
    config.hostCurrentDirectory = hostCurrentDirectory.string();
    auto run = std::make_unique<Run>();
    std::string error;
    EXPECT_TRUE(DosAttachHost(run->dos, config, error)) << error;
    DosInstallCriticalErrorHandler(run->dos);
    return run;
}

}  // namespace reelpack::testing
