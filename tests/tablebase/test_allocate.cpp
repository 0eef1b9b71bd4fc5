// Tablebase failures that end the program: the "***" line on standard
// output in a batch run, on standard error and in the log file in UCI mode,
// then status 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/log_directory.h"
#include "tablebase/allocate.h"

namespace {

class TablebaseFailureDeathTest : public LogDirectoryTest {};

// In the child: standard output onto standard error, where the death test
// reads it.
void allocateInBatchRun(uint64_t size) {
    fflush(stdout);
    dup2(2, 1);
    commandLineOptions.uciMode = 0;
    allocateOrDie(size);
}

void failInUciMode() {
    FILE* output = freopen("stdout.txt", "w", stdout);
    (void)output;
    commandLineOptions.uciMode = 1;
    exitWithTablebaseFailure("*** Seek in %s failed\n", "/tb/kpk.nbw");
}

// Lets the sanitizers' allocators answer an impossible size with null, as
// malloc does, in the re-executed child.
void allowNullAllocations() {
    for (const char* variable : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* value = getenv(variable);
        std::string options = value != nullptr ? value : "";
        options += options.empty() ? "" : ":";
        options += "allocator_may_return_null=1";
        setenv(variable, options.c_str(), 1);
    }
}

TEST(TablebaseAllocationDeathTest, AllocationFailureEndsTheBatchRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    allowNullAllocations();
    EXPECT_EXIT(allocateInBatchRun(~uint64_t(0)), testing::ExitedWithCode(1),
                "\\*\\*\\* Cannot allocate 18446744073709551615 bytes of memory\n");
    // A size the 32-bit build cannot address is refused, not cut short.
    EXPECT_EXIT(allocateInBatchRun(uint64_t(1) << 62), testing::ExitedWithCode(1),
                "\\*\\*\\* Cannot allocate 4611686018427387904 bytes of memory\n");
}

TEST_F(TablebaseFailureDeathTest, UciModeKeepsStandardOutputForTheProtocol) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(failInUciMode(), testing::ExitedWithCode(1),
                "^\\*\\*\\* Seek in /tb/kpk.nbw failed\n$");
    FILE* output = fopen("stdout.txt", "r");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(fgetc(output), EOF);
    fclose(output);
    EXPECT_EQ(logContents(), "*** Seek in /tb/kpk.nbw failed\n");
}

TEST(TablebaseAllocation, ReturnsUsableMemory) {
    char* block = static_cast<char*>(allocateOrDie(4096));
    ASSERT_NE(block, nullptr);
    block[4095] = 1;
    free(block);
    void* empty = allocateOrDie(0);
    EXPECT_NE(empty, nullptr);
    free(empty);
}

} // namespace
