#include <gtest/gtest.h>

#include "tests/log_directory.h"
#include "board/tools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string trimmed(const char* text) {
    std::string buffer(text);
    trimText(buffer.data());
    return buffer.c_str();
}

std::string wrapped(const char* text, uint32_t width) {
    std::string buffer(text);
    wrapText(buffer.data(), width);
    return buffer;
}

std::string cut(const char* text, const char* delimiters) {
    char* copy = copyUpToDelimiter(text, delimiters);
    std::string result(copy);
    free(copy);
    return result;
}

} // namespace

TEST(Tools, TrimText) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {" ", ""},
        {" \t\r\n\v\f", ""},
        {"abc", "abc"},
        {"   abcd efgh\n  ", "abcd efgh"},
        {"\tinner  space\r\n", "inner  space"},
        {"x ", "x"},
        {" x", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimmed(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(Tools, CopyUpToDelimiter) {
    struct Case {
        const char* text;
        const char* delimiters;
        const char* expected;
    } cases[] = {
        {"123456", "6", "12345"},
        {"123456", " ", "123456"},
        {"123456", "", "123456"},
        {"123456", "1", ""},
        {"a,b;c", ";,", "a"},
        {"", ",", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut(c.text, c.delimiters), c.expected) << c.text << " / " << c.delimiters;
    }
}

TEST(Tools, WrapText) {
    struct Case {
        const char* text;
        uint32_t width;
        const char* expected;
    } cases[] = {
        {"abcd efgh", 3, "abcd\nefgh"},
        {"abcd efgh", 4, "abcd\nefgh"},
        {"abcd efgh", 5, "abcd\nefgh"},
        {"abcd efgh", 9, "abcd efgh"},
        {"abcdefgh", 3, "abcdefgh"},
        {"aa bb cc dd", 5, "aa bb\ncc dd"},
        {"abcdefgh ij kl", 4, "abcdefgh\nij\nkl"},
        // A width of 0 breaks at every white-space character.
        {"a b  c", 0, "a\nb\n\nc"},
        {"", 0, ""},
        {"word", 0, "word"},
        // Line breaks already in the text do not start new lines.
        {"ab\ncd ef", 5, "ab\ncd\nef"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapped(c.text, c.width), c.expected) << '"' << c.text << "\" width " << c.width;
    }
}

TEST(Tools, DynamicStringGrowsToTwiceTheNeededSize) {
    DynamicString string;
    initString(&string);
    EXPECT_EQ(string.capacity, 256u);
    EXPECT_STREQ(string.start, "");
    EXPECT_EQ(string.end, string.start);

    std::string twoHundred(200, 'a');
    appendText(&string, twoHundred.c_str());
    appendText(&string, std::string(55, 'b').c_str());
    EXPECT_EQ(string.capacity, 256u); // 200 + 55 + 1 fit exactly
    EXPECT_EQ(string.end - string.start, 255);
    free(string.start);

    initString(&string);
    appendText(&string, twoHundred.c_str());
    appendText(&string, std::string(100, 'c').c_str());
    EXPECT_EQ(string.capacity, 602u);
    EXPECT_EQ(string.end - string.start, 300);
    EXPECT_EQ(std::string(string.start), twoHundred + std::string(100, 'c'));
    free(string.start);
}

TEST(Tools, InitStringFromRange) {
    const char* word = "strcat";
    DynamicString string;
    initStringFromRange(&string, word, strchr(word, 'c'));
    EXPECT_STREQ(string.start, "strc");
    EXPECT_EQ(string.capacity, 5u);
    EXPECT_EQ(string.end, string.start + 4);
    appendText(&string, "!");
    EXPECT_STREQ(string.start, "strc!");
    free(string.start);
}

TEST(Tools, AppendFormattedTakesTextLongerThanItsScratchBuffer) {
    DynamicString string;
    initString(&string);
    appendFormatted(&string, "test");
    appendFormatted(&string, " %d", 123);
    EXPECT_STREQ(string.start, "test 123");

    std::string longText(20000, 'x');
    appendFormatted(&string, "<%s>", longText.c_str());
    EXPECT_EQ(std::string(string.start), "test 123<" + longText + ">");
    EXPECT_EQ(string.end, string.start + strlen(string.start));
    EXPECT_LT(static_cast<size_t>(string.end - string.start), string.capacity);
    free(string.start);
}

TEST(Tools, ClocksAreSane) {
    int64_t wall = getTimestampMs();
    // Milliseconds since 1970 exceed 32 bits: a 32-bit product would wrap.
    EXPECT_GT(wall, INT64_C(1) << 32);
    EXPECT_GE(getTimestampMs(), wall - 1000);
    int64_t cpu = getProcessTimeMs();
    EXPECT_GE(cpu, 0);
    EXPECT_GE(getProcessTimeMs(), cpu);
}

TEST(Tools, SelfTestPasses) {
    EXPECT_EQ(testToolsModule(), 0);
}

// The log functions in a temporary working directory, in UCI mode and in a
// batch mode.
using ToolsLog = LogDirectoryTest;

TEST_F(ToolsLog, InitEmptiesTheLog) {
    FILE* file = fopen("corvane.log", "w");
    ASSERT_NE(file, nullptr);
    fputs("old run\n", file);
    fclose(file);
    EXPECT_EQ(initToolsModule(), 0);
    EXPECT_EQ(logContents(), "");
}

// printOrLog goes to the log in UCI mode and to the screen in a batch mode;
// logReport always goes to the log, and to the screen in a batch mode.
TEST_F(ToolsLog, MessagesGoWhereTheModeSays) {
    struct Case {
        uint8_t uciMode;
        const char* screen;
        const char* log;
    } cases[] = {
        {1, "", "printed 1\nreported two\n"},
        {0, "printed 1\nreported two\n", "reported two\n"},
    };
    for (const Case& c : cases) {
        commandLineOptions.uciMode = c.uciMode;
        initToolsModule();
        testing::internal::CaptureStdout();
        printOrLog("printed %d\n", 1);
        logReport("reported %s\n", "two");
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.screen) << int(c.uciMode);
        EXPECT_EQ(logContents(), c.log) << int(c.uciMode);
    }
}

// No stream stays open between messages: a log file removed after one
// message is created anew by the next, which then holds only that message.
TEST_F(ToolsLog, EveryMessageOpensTheLogAgain) {
    commandLineOptions.uciMode = 1;
    initToolsModule();
    printOrLog("one\n");
    ASSERT_EQ(unlink("corvane.log"), 0);
    logReport("two\n");
    EXPECT_EQ(logContents(), "two\n");
    ASSERT_EQ(unlink("corvane.log"), 0);
    printOrLog("three\n");
    EXPECT_EQ(logContents(), "three\n");
}

TEST_F(ToolsLog, LongMessagesAreWhole) {
    commandLineOptions.uciMode = 1;
    initToolsModule();
    std::string longText(5000, 'y');
    logReport("%s|\n", longText.c_str());
    printOrLog("%s|\n", longText.c_str());
    EXPECT_EQ(logContents(), longText + "|\n" + longText + "|\n");
}

// With "corvane.log" a directory the log cannot be opened. In UCI mode the
// failure line goes to standard error, once; in a batch mode it is printed
// on standard output for every message, as a line of its own.
TEST_F(ToolsLog, UnwritableLogKeepsTheUciChannelClean) {
    ASSERT_EQ(mkdir("corvane.log", 0755), 0);
    initToolsModule();

    commandLineOptions.uciMode = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    printOrLog("first\n");
    logReport("second\n");
    fflush(stdout);
    fflush(stderr);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(errors, "Could not open file 'corvane.log'.\n");

    commandLineOptions.uciMode = 0;
    testing::internal::CaptureStdout();
    printOrLog("third\n");
    logReport("fourth\n");
    logReport("fifth\n");
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "third\nfourth\nCould not open file 'corvane.log'.\n"
              "fifth\nCould not open file 'corvane.log'.\n");
}
