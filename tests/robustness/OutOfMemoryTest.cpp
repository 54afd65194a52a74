// A run whose memory runs out ends at once with DOS's status 8 in the program's error line, its
// temporary files removed, exit 0 in the DOS forms and 1 in the host forms; never with an abort.
// The real binary runs under an address-space limit that a small copy fits in and a copy from a
// directory of many thousand entries does not. The sanitizers reserve address space of their own
// and answer an allocation that fails themselves, so these tests skip under them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "SafetyTree.h"
#include "dos/host/HostProcess.h"
#include "dos/posix/TemporaryFiles.h"

#if defined(__SANITIZE_ADDRESS__)
#define REELPACK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REELPACK_TEST_SANITIZED 1
#endif
#endif

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// The view of a directory holds some 18 bytes an entry, so that of this many entries needs
// megabytes more than a copy of a small show does.
constexpr int fillerCount = 150000;
constexpr std::uint64_t limitStep = 256 * 1024;

void SkipUnderSanitizers()
{
#ifdef REELPACK_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers answer an allocation that fails themselves";
#endif
}

struct FormCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string errorLine;
    int exitCode;
};

class OutOfMemory : public ::testing::Test, protected SafetyDrives {
protected:
    void SetUp() override
    {
        SkipUnderSanitizers();
        if (IsSkipped()) return;
        WriteSmallArchive(source);
        // A name the host holds in mixed case is found only through the view of its directory.
        fs::rename(source / "ONE.PIC", source / "One.pic");
        out = tree.Dir("a/OUT");
    }

    // Files DOS can see, so that the view of their directory holds every one.
    void FillDirectory(const fs::path& directory)
    {
        for (int i = 0; i < fillerCount; ++i) {
            char name[13];
            std::snprintf(name, sizeof name, "F%06d.DAT", i);
            const int made = open((directory / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(made, 0) << name;
            close(made);
        }
    }

    BinaryResult RunLimited(const std::vector<std::string>& arguments, std::uint64_t limit)
    {
        BinaryInvocation invocation = InvocationOn(driveC, driveA, arguments);
        invocation.addressSpaceLimit = limit;
        invocation.timeoutSeconds = 60;
        return RunReelPack(invocation);
    }

    static bool Copied(const BinaryResult& result)
    {
        return result.exitCode == 0 && result.out.find("This slide show was copied:") != std::string::npos;
    }

    // The least address space, to a step, in which a copy of the small show completes: what the
    // program, its libraries and the copy take on this host.
    std::uint64_t LeastLimitForASmallCopy(const std::vector<std::string>& arguments)
    {
        std::uint64_t fails = 0;
        std::uint64_t fits = 1024 * limitStep;
        if (!Copied(RunLimited(arguments, fits))) return 0;
        while (fits - fails > limitStep) {
            const std::uint64_t middle = (fails + fits) / 2 / limitStep * limitStep;
            (Copied(RunLimited(arguments, middle)) ? fits : fails) = middle;
        }
        return fits;
    }

    fs::path out;
};

// The error line as ReportError gives it for a status without a text of its own.
const std::string errorCodeEight = "Error code:              8";

const std::vector<FormCase>& FormCases()
{
    static const std::vector<FormCase> cases = {
        {"dos form", {"C:\\SHOWS\\Q1", "A:\\OUT"}, errorCodeEight + "\r\n", 0},
        {"host form", {"--copy", "SHOWS/Q1.SHW", "../a/OUT"}, errorCodeEight + "\n", 1},
    };
    return cases;
}

TEST_F(OutOfMemory, EndsTheRunWithErrorCodeEightAndNoTemporaryFile)
{
    std::vector<std::uint64_t> limits;
    for (const FormCase& form : FormCases()) {
        SCOPED_TRACE(form.name);
        limits.push_back(LeastLimitForASmallCopy(form.arguments) + 2 * limitStep);
        ASSERT_GT(limits.back(), 2 * limitStep) << "a small copy fails with any limit";
        // The limit leaves room to spare: the small copy completes in it every time.
        for (int again = 0; again < 3; ++again) EXPECT_TRUE(Copied(RunLimited(form.arguments, limits.back())));
    }
    // A full source is met when the first slide is looked up, a full destination when its copy
    // is created.
    for (const fs::path& filled : {source, out}) {
        SCOPED_TRACE(filled);
        // The copies the small runs made would be found by their own names, with no view of the
        // directory read: a copy meets a full destination when its names are new there.
        if (filled == out) {
            fs::remove_all(out);
            fs::create_directory(out);
        }
        FillDirectory(filled);
        if (HasFatalFailure()) return;
        for (std::size_t i = 0; i < FormCases().size(); ++i) {
            const FormCase& form = FormCases()[i];
            SCOPED_TRACE(form.name);
            const BinaryResult result = RunLimited(form.arguments, limits[i]);
            EXPECT_FALSE(result.timedOut);
            EXPECT_EQ(result.endingSignal, 0) << "the run was aborted";
            EXPECT_EQ(result.exitCode, form.exitCode) << result.out << result.err;
            EXPECT_TRUE(result.out.ends_with(form.errorLine)) << result.out;
            EXPECT_EQ(result.out.find(errorCodeEight), result.out.size() - form.errorLine.size()) << "one line";
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(TemporaryFilesUnder(tree.Root()), std::vector<std::string>{});
        }
        for (const auto& entry : fs::directory_iterator(filled)) {
            if (entry.path().filename().string().starts_with("F")) fs::remove(entry.path());
        }
    }
}

// The way out itself, in a child of its own: the temporary files it was writing go, the line is
// written whole and the exit code is the one given, whatever allocation fails.
TEST(OutOfMemoryEnding, RemovesTheTemporaryFilesWritesTheLineAndExits)
{
    SkipUnderSanitizers();
    if (::testing::Test::IsSkipped()) return;
    TempTree tree;
    const fs::path directory = tree.Dir("dir");
    const fs::path printed = tree.Path("printed.txt");
    const std::string line = errorCodeEight + "\r\n";
    const pid_t child = fork();
    if (child == 0) {
        const int output = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(output, 1);
        PrepareHostProcess();
        EndRunWhenMemoryRunsOut(line, 3);
        const int held = open(directory.c_str(), O_PATH | O_DIRECTORY);
        if (!posix::RememberTemporaryFile(held, ".reelpack-a.tmp")) _exit(10);
        if (openat(held, ".reelpack-a.tmp", O_RDWR | O_CREAT, 0644) < 0) _exit(11);
        std::fputs("Copying ONE.PIC to A:\\OUT\\ONE.PIC\r\n", stdout);
        // More than any address space holds: operator new must fail.
        const volatile std::size_t huge = ~std::size_t{0} / 4;
        void* volatile never = ::operator new(huge);
        _exit(never != nullptr ? 12 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_TRUE(fs::is_empty(directory)) << "a temporary file stayed behind";
    const Bytes bytes = ReadFileBytes(printed);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Copying ONE.PIC to A:\\OUT\\ONE.PIC\r\n" + line);
}

}  // namespace
}  // namespace reelpack::testing
