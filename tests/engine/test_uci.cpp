/*
 * Checks the text side of the UCI driver, from the small parsing helpers up to whole command
 * lines. The plain tests feed tables of texts to the token, number and option parsers and compare
 * the results. The fixture tests pass lines to handleUciCommand through outputOf, which captures
 * what is printed, and then look at the option globals, the shared hash table and the returned
 * flag. Those globals outlive a test, so the fixture saves them beforehand and puts them back
 * afterwards; the check of the advertised defaults relies on this.
 */
#include <gtest/gtest.h>

#include "engine/evaluation.h"
#include "engine/hash.h"
#include "engine/coordination.h"
#include "engine/uci.h"
#include "engine/search.h"
#include "tests/support.h"

#include <cstring>
#include <string>

namespace {

// Offset of the found word in the text, -1 when not found.
ptrdiff_t tokenOffset(const char* text, const char* word) {
    const char* found = findToken(text, word);
    // The null case has to be split off first, because a pointer difference is defined only within
    // one text.
    return found == nullptr ? -1 : found - text;
}

// Output of one command line handled by the loop's dispatcher, which holds
// the output mutex for it as the loop does.
std::string outputOf(const char* line, bool* running = nullptr) {
    testing::internal::CaptureStdout();
    lockOutput();
    bool result = handleUciCommand(line);
    unlockOutput();
    // Text still waiting in the stdio buffer belongs to this command, so it is pushed out before
    // the capture ends.
    fflush(stdout);
    if (running != nullptr) {
        *running = result;
    }
    return testing::internal::GetCapturedStdout();
}

} // namespace

// A word counts only with a blank, a tab or an end of the text on both sides. In "xfenyfen fen"
// both hits inside the first word are passed over and the result is 9. An empty word is never
// found.
TEST(Xboard, FindTokenFindsWholeWordsOnly) {
    struct Case {
        const char* text;
        const char* word;
        ptrdiff_t offset;
    } cases[] = {
        {"position fen x", "fen", 9},
        {"fen", "fen", 0},
        {"position fen", "fen", 9},            // at the end of the text
        {"fenx fen", "fen", 5},                // prefix of a longer word first
        {"xfen fen", "fen", 5},                // suffix of a longer word first
        {"xfen", "fen", -1},                   // suffix at the end of the text
        {"fenx", "fen", -1},
        {"xfenyfen", "fen", -1},               // only inside a word
        {"xfenyfen fen", "fen", 9},
        {"fen fen", "fen", 0},                 // repeated: the first
        {"ffen fen", "fen", 5},
        {"a\tfen\tb", "fen", 2},
        {"go ponder", "ponderhit", -1},
        {"ponderhit", "ponder", -1},
        {"", "fen", -1},
        {"fen", "", -1},
        {"value", "value", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tokenOffset(c.text, c.word), c.offset) << '"' << c.text << "\" / " << c.word;
    }
}

// The name starts one blank after "name" and runs up to the word "value", so a second blank
// becomes part of it. The value is just the first word that follows. Without "value" both results
// are empty, even when a name was given.
TEST(Xboard, ParseSetoptionNameValue) {
    struct Case {
        const char* line;
        const char* name;
        const char* value;
    } cases[] = {
        {"setoption name Hash value 64", "Hash", "64"},
        {"setoption name Number Of Threads value 4", "Number Of Threads", "4"},
        {"setoption name  Hash value 64", " Hash", "64"},        // two blanks
        {"setoption name Hash", "", ""},                          // no value
        {"setoption name NalimovPath value /a /b", "NalimovPath", "/a"},
        {"setoption name value 5", "", "5"},                      // no name
        {"setoption name Hash value", "Hash", ""},                // value at the end
        {"setoption name Hash value   ", "Hash", ""},
        {"setoption value 5 name Hash", "", ""},                  // wrong order
        {"setoption Hash 64", "", ""},
        {"setoption name Hash value x", "Hash", "x"},
    };
    for (const Case& c : cases) {
        // The old text shows that both buffers are written for a malformed line too; a caller
        // never sees the name of an earlier command.
        char name[OPTION_TEXT_SIZE] = "stale";
        char value[OPTION_TEXT_SIZE] = "stale";
        parseSetoptionNameValue(c.line, name, value);
        EXPECT_STREQ(name, c.name) << c.line;
        EXPECT_STREQ(value, c.value) << c.line;
    }
}

TEST(Xboard, ParseSetoptionNameValueCutsLongTexts) {
    std::string longName(1000, 'n');
    std::string longValue(1000, 'v');
    std::string line = "setoption name " + longName + " value " + longValue;
    char name[OPTION_TEXT_SIZE];
    char value[OPTION_TEXT_SIZE];
    parseSetoptionNameValue(line.c_str(), name, value);
    // One byte of each buffer is needed for the terminator, so OPTION_TEXT_SIZE - 1 characters
    // remain. Cutting the name must not disturb the search for the value behind it.
    EXPECT_EQ(std::string(name), longName.substr(0, OPTION_TEXT_SIZE - 1));
    EXPECT_EQ(std::string(value), longValue.substr(0, OPTION_TEXT_SIZE - 1));
}

// The scaled product is truncated, not the change: 338 * 90 / 100 is 304.2 and gives 304, whereas
// subtracting a truncated 33 would give 305. In the same way -15 * 110 / 100 is -16.5 and gives
// -16.
TEST(Xboard, ScaleByPercent) {
    EXPECT_EQ(scaleByPercent(338, -10), 304);
    EXPECT_EQ(scaleByPercent(338, 10), 371);
    EXPECT_EQ(scaleByPercent(88, -10), 79);
    EXPECT_EQ(scaleByPercent(1108, 10), 1218);
    EXPECT_EQ(scaleByPercent(-15, 10), -16); // truncation toward zero
    EXPECT_EQ(scaleByPercent(20, 0), 20);
}

// Numbers outside the range are clamped, but a text that reads as 0 selects the default when the
// minimum is above 0. With the range 1 to 1100 and default 20, "0" gives 20 while a huge negative
// number gives 1. Digits before a letter still count, so "3x" is 3.
TEST(Xboard, ParseBoundedInt) {
    struct Case {
        const char* text;
        int32_t min, defaultValue, max;
        int32_t expected;
    } cases[] = {
        {"1", 8, 8, 4096, 8},        // Hash
        {"64", 8, 8, 4096, 64},
        {"999999", 8, 8, 4096, 4096},
        {"0", 1, 1, 4, 1},           // threads
        {"9", 1, 1, 4, 4},
        {"-3", 1, 1, 4, 1},
        {"abc", 1, 1, 4, 1},
        {"", 1, 1, 4, 1},
        {"3x", 1, 1, 4, 3},
        {"900", 1, 20, 1100, 900},   // threat limit
        {"5000", 1, 20, 1100, 1100},
        {"0", 1, 20, 1100, 20},
        {"99999999999999999999", 1, 20, 1100, 1100},
        {"-99999999999999999999", 1, 20, 1100, 1},
        {"0", 0, 5, 9, 0},           // a minimum of 0 keeps the 0
        {"-4", -5, 5, 9, -4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseBoundedInt(c.text, c.min, c.defaultValue, c.max), c.expected) << c.text;
    }
}

// An evaluation option may move at most ten percent from its default. For 338 the bounds are 304
// and 371, the same numbers as in ScaleByPercent; 0 and text without a number give the default
// itself.
TEST(Xboard, ParseValueOption) {
    EXPECT_EQ(parseValueOption("1000", 338), 371);
    EXPECT_EQ(parseValueOption("0", 338), 338);
    EXPECT_EQ(parseValueOption("300", 338), 304);
    EXPECT_EQ(parseValueOption("350", 338), 350);
    EXPECT_EQ(parseValueOption("x", 338), 338);
}

TEST(Xboard, GetNextTokenIsBounded) {
    char out[8];
    // The returned pointer is where the next call has to continue, so a line is read by passing it
    // back in.
    const char* rest = getNextToken("  e2e4 e7e5", out, sizeof(out));
    EXPECT_STREQ(out, "e2e4");
    rest = getNextToken(rest, out, sizeof(out));
    EXPECT_STREQ(out, "e7e5");
    // At the end of the text the word is empty and the pointer rests on the terminator, which is
    // how a reading loop can tell that it is done.
    rest = getNextToken(rest, out, sizeof(out));
    EXPECT_STREQ(out, "");
    EXPECT_EQ(*rest, '\0');

    // A word longer than the buffer is cut, and the rest of it is skipped.
    rest = getNextToken("abcdefghijkl next", out, sizeof(out));
    // Eight bytes hold seven characters and the terminator. The five letters from "h" to "l" are
    // dropped instead of turning up as a word of their own.
    EXPECT_STREQ(out, "abcdefg");
    getNextToken(rest, out, sizeof(out));
    EXPECT_STREQ(out, "next");

    getNextToken(" \t ", out, sizeof(out));
    EXPECT_STREQ(out, "");
}

// The fallback is used only when the word itself is missing. A word without a number after it
// gives 0, so this function cannot tell "movestogo x" from "movestogo 0"; readNumberAfterToken
// can.
TEST(Xboard, GetIntegerAfterToken) {
    const char* line = "go wtime 300000 btime 5000000000 winc -5 movestogo x";
    EXPECT_EQ(getIntegerAfterToken(line, "wtime", 1000), 300000);
    EXPECT_EQ(getIntegerAfterToken(line, "btime", 1000), INT64_C(5000000000));
    EXPECT_EQ(getIntegerAfterToken(line, "winc", 0), -5);
    EXPECT_EQ(getIntegerAfterToken(line, "movestogo", 7), 0);   // no number
    EXPECT_EQ(getIntegerAfterToken(line, "binc", 7), 7);        // missing
    EXPECT_EQ(getIntegerAfterToken(line, "time", 7), 7);        // only inside words
    EXPECT_EQ(getIntegerAfterToken("go mate", "mate", 1), 0);   // nothing follows
    // The digits are far more than 64 bits can hold, and the result has to stop at INT64_MAX
    // rather than wrap around.
    std::string longToken = "go depth " + std::string(500, '9');
    EXPECT_EQ(getIntegerAfterToken(longToken.c_str(), "depth", 0), INT64_MAX);
}

// The limits of "go" tell a number from its absence.
TEST(Xboard, ReadNumberAfterToken) {
    const struct {
        const char* line;
        bool found;
        int64_t value;
    } cases[] = {
        {"go depth 12", true, 12},   {"go depth 0", true, 0},     {"go depth -4", true, -4},
        {"go depth +3", true, 3},    {"go depth 7x", true, 7},    {"go depth", false, 0},
        {"go depth x", false, 0},    {"go depth -", false, 0},    {"go nodes 5", false, 0},
        {"go depth 99999999999999999999", true, INT64_MAX},
    };
    for (const auto& c : cases) {
        int64_t value = 0;
        EXPECT_EQ(readNumberAfterToken(c.line, "depth", &value), c.found) << c.line;
        // The value is compared only for a hit; for a miss the test demands nothing about the
        // output variable.
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.line;
        }
    }
}

// "setoption" and the other commands through the loop's dispatcher. The
// option globals are restored after each test.
class XboardCommands : public ::testing::Test {
protected:
    static constexpr int OPTION_COUNT = 13;

    // The order of this table is shared with saved and with the names in
    // UciAdvertisesTheBuiltInDefaults. A new option has to be added at the same index in both
    // tables, and OPTION_COUNT raised with them.
    static int32_t* optionGlobal(int i) {
        int32_t* globals[OPTION_COUNT] = {
            &valuePawnOpening,   &valuePawnEndgame,       &valueKnightOpening,
            &valueKnightEndgame, &valueBishopOpening,     &valueBishopEndgame,
            &valueRookOpening,   &valueRookEndgame,       &valueQueenOpening,
            &valueQueenEndgame,  &valueBishopPairOpening, &valueBishopPairEndgame,
            &threatLimit};
        return globals[i];
    }

    void SetUp() override {
        // Initialisation comes first, so that the saved values are those the modules start with
        // and not what was there before.
        ensureModulesInitialized();
        for (int i = 0; i < OPTION_COUNT; i++) {
            saved[i] = *optionGlobal(i);
        }
        savedThreads = numberOfThreads;
        savedCache = optionNalimovCacheMb;
        strcpy(savedPath, optionNalimovPath);
        savedHashBits = sharedHashTable.bits;
    }

    void TearDown() override {
        for (int i = 0; i < OPTION_COUNT; i++) {
            *optionGlobal(i) = saved[i];
        }
        numberOfThreads = savedThreads;
        optionNalimovCacheMb = savedCache;
        strcpy(optionNalimovPath, savedPath);
        // Only the size is remembered, not the entries. A table that a test has resized returns to
        // its old size and is then reset.
        if (sharedHashTable.bits != savedHashBits) {
            setHashTableSize(&sharedHashTable, savedHashBits);
            resetHashTable(&sharedHashTable);
        }
        newGameFlag = 0;
    }

    int32_t saved[OPTION_COUNT];
    int32_t savedThreads = 0;
    int32_t savedCache = 0;
    char savedPath[OPTION_TEXT_SIZE];
    int32_t savedHashBits = 0;
};

// Several option names begin with "Value" themselves. They stay whole because the separator is the
// lower-case word alone: "Value Knight Opening value 300" is split before its second "value".
TEST_F(XboardCommands, SetoptionStoresBoundedValues) {
    struct Case {
        const char* line;
        int32_t* variable;
        int32_t expected;
    } cases[] = {
        {"setoption name Number Of Threads value 0", &numberOfThreads, 1},
        {"setoption name Number Of Threads value 9", &numberOfThreads, 4},
        {"setoption name Number Of Threads value 3", &numberOfThreads, 3},
        {"setoption name Value Knight Opening value 1000", &valueKnightOpening, 371},
        {"setoption name Value Knight Opening value 0", &valueKnightOpening, 338},
        {"setoption name Value Knight Opening value 300", &valueKnightOpening, 304},
        {"setoption name Value Pawn Endgame value 120", &valuePawnEndgame, 120},
        {"setoption name Value Bishop pair Endgame value 1", &valueBishopPairEndgame, 60},
        {"setoption name Threat Limit value 900", &threatLimit, 900},
        {"setoption name Threat Limit value 5000", &threatLimit, 1100},
        {"setoption name Threat Limit value abc", &threatLimit, 20},
        {"setoption name NalimovCache value 0", &optionNalimovCacheMb, 1},
        {"setoption name NalimovCache value 100", &optionNalimovCacheMb, 64},
        {"setoption name NalimovCache value 16", &optionNalimovCacheMb, 16},
    };
    // Each variable is first set to -12345, which no case expects, so a command that stores
    // nothing cannot pass by accident.
    for (const Case& c : cases) {
        *c.variable = -12345;
        EXPECT_EQ(outputOf(c.line), "") << c.line;
        EXPECT_EQ(*c.variable, c.expected) << c.line;
    }
}

TEST_F(XboardCommands, SetoptionIgnoresWhatMatchesNothing) {
    const char* lines[] = {
        "setoption name  Threat Limit value 50",   // leading blank in the name
        "setoption name threat limit value 50",    // names are case-sensitive
        "setoption name Threat Limit",
        "setoption name value 50",
        "setoption name Ponder value false",
        "setoption name Threat Limit Extra value 50",
        "setoption",
    };
    // 77 lies within the option's range and is neither the default 20 nor the 50 in the lines, so
    // any store would show.
    threatLimit = 77;
    for (const char* line : lines) {
        EXPECT_EQ(outputOf(line), "") << line;
        EXPECT_EQ(threatLimit, 77) << line;
    }
    // "value" as the last word gives an empty value, which acts as no number.
    EXPECT_EQ(outputOf("setoption name Threat Limit value"), "");
    // Here the name is complete and matches. The empty value reads as 0, which is below the
    // minimum of 1, and so selects the default.
    EXPECT_EQ(threatLimit, 20);
}

// The value ends at the first blank, so a directory name that contains one cannot be set whole.
TEST_F(XboardCommands, SetoptionNalimovPathTakesTheFirstWord) {
    EXPECT_EQ(outputOf("setoption name NalimovPath value /tb/one /tb/two"), "");
    EXPECT_STREQ(optionNalimovPath, "/tb/one");
}

// 1 is raised to the minimum of 8 MB, and a value without a number selects the default, also 8.
// The step to 64 in between makes the last command change the size again.
TEST_F(XboardCommands, SetoptionHashResizesTheSharedTable) {
    outputOf("setoption name Hash value 1");
    EXPECT_EQ(sharedHashTable.bits, getHashTableBitsForMb(8));
    outputOf("setoption name Hash value 64");
    EXPECT_EQ(sharedHashTable.bits, getHashTableBitsForMb(64));
    outputOf("setoption name Hash value nothing");
    EXPECT_EQ(sharedHashTable.bits, getHashTableBitsForMb(8));
}

// The defaults that "uci" advertises are the values the globals start with.
TEST_F(XboardCommands, UciAdvertisesTheBuiltInDefaults) {
    // An option is set before "uci" so that a default printed from the current global could show
    // up as a difference.
    outputOf("setoption name Value Rook Opening value 500");
    std::string text = outputOf("uci");
    for (int i = 0; i < OPTION_COUNT; i++) {
        *optionGlobal(i) = saved[i];
    }
    const char* names[OPTION_COUNT] = {
        "Value Pawn Opening",   "Value Pawn Endgame",        "Value Knight Opening",
        "Value Knight Endgame", "Value Bishop Opening",      "Value Bishop Endgame",
        "Value Rook Opening",   "Value Rook Endgame",        "Value Queen Opening",
        "Value Queen Endgame",  "Value Bishop pair Opening", "Value Bishop pair Endgame",
        "Threat Limit"};
    for (int i = 0; i < OPTION_COUNT; i++) {
        // The blank at the end closes the number; without it an expected 20 would also be found in
        // 200.
        std::string expected = std::string("option name ") + names[i] +
                               " type spin default " + std::to_string(saved[i]) + " ";
        EXPECT_NE(text.find(expected), std::string::npos) << names[i];
    }
}

// The command is the first word as a whole and in lower case, so a brace or a letter attached to
// it makes it unknown. Unknown commands are silent and keep the loop running; of these lines only
// "quit" returns false.
TEST_F(XboardCommands, CommandWords) {
    struct Case {
        const char* line;
        const char* output;
        bool running;
    } cases[] = {
        {"isready", "readyok\n", true},
        {"isready now", "readyok\n", true},
        {"stop", "readyok\n", true},        // idle, best move reported
        {"", "", true},
        {"foo", "", true},
        {"xboard", "", true},
        {"ISREADY", "", true},
        {"isreadyx", "", true},
        {"go{ }", "", true},
        {"isready{ a b }", "", true},       // the word reaches to the brace
        {"ponderhit", "", true},
        {"ucinewgame", "", true},
        {"quit", "", false},
        {"quit now", "", false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite value makes sure that the flag really comes from the
        // dispatcher.
        bool running = !c.running;
        EXPECT_EQ(outputOf(c.line, &running), c.output) << '"' << c.line << '"';
        EXPECT_EQ(running, c.running) << '"' << c.line << '"';
    }
}

TEST_F(XboardCommands, UcinewgameSetsTheNewGameFlag) {
    newGameFlag = 0;
    outputOf("ucinewgame");
    EXPECT_EQ(newGameFlag, 1);
}
