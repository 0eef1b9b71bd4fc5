// Move, square, score, time and board text, and the halt routine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/log_directory.h"
#include "board/io.h"
#include "board/position.h"
#include "tests/support.h"

namespace {

TEST(Io, SquareText) {
    struct Case {
        int32_t square;
        const char* text;
    };
    // a8 and h1 would turn into each other if file and rank were swapped.
    const Case cases[] = {{A1, "a1"}, {H1, "h1"}, {E4, "e4"}, {A8, "a8"}, {H8, "h8"}};
    for (const Case& c : cases) {
        char buffer[SQUARE_TEXT_SIZE];
        EXPECT_STREQ(squareToText(c.square, buffer), c.text);
    }
}

TEST(Io, MoveText) {
    ensureModulesInitialized();
    struct Case {
        Move move;
        const char* uci;
        const char* coordinate;
    };
    // The null move has the same from and to square, whereas NO_MOVE is a different word that
    // decodes as a1 to b4. Both must still print without a special case in the caller.
    const Case cases[] = {
        {packMove(E2, E4, 0), "e2e4", "e2-e4"},
        {packMoveWithValue(E2, E4, 0, -24000), "e2e4", "e2-e4"}, // value bits ignored
        {packMove(B7, A8, KNIGHT), "b7a8n", "b7-a8=N"},     // UCI letters are lower case
        {packMove(E7, E8, QUEEN), "e7e8q", "e7-e8=Q"},
        {packMove(E2, E1, ROOK), "e2e1r", "e2-e1=R"},
        {packMoveWithValue(G2, H1, BISHOP, 7), "g2h1b", "g2-h1=B"},
        {packMove(E1, E1, 0), "e1e1", "e1-e1"},             // the null move
        {NO_MOVE, "a1b4", "a1-b4"},
    };
    for (const Case& c : cases) {
        char buffer[MOVE_TEXT_SIZE];
        // Both calls share one buffer, so the first result has to be compared before the second
        // call overwrites it.
        EXPECT_STREQ(moveToText(c.move, buffer), c.uci);
        EXPECT_STREQ(moveToCoordinateText(c.move, buffer), c.coordinate);
    }
}

TEST(Io, ScoreText) {
    struct Case {
        int32_t score;
        const char* text;
    };
    // Beyond 29500 in either direction the text counts moves to mate from the distance to 30000. A
    // positive score rounds up, 29501 giving (499 + 1) / 2 = 250, and a negative one rounds down,
    // -29501 giving 499 / 2 = 249. For -5 the sign must be written separately, since the whole
    // part is 0.
    const Case cases[] = {
        {0, "0.00"},      {35, "0.35"},     {-120, "-1.20"},  {-5, "-0.05"},
        {29500, "295.00"}, {-29500, "-295.00"},               // still centipawns
        {29501, "#250"},  {29999, "#1"},    {29998, "#1"},    {29997, "#2"},
        {-29998, "-#1"},  {-29996, "-#2"},  {-29501, "-#249"},
    };
    for (const Case& c : cases) {
        char buffer[SCORE_TEXT_SIZE];
        EXPECT_STREQ(formatScore(c.score, buffer), c.text) << c.score;
    }
}

TEST(Io, TimeText) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // 3725 seconds is 3600 + 2 * 60 + 5. The largest case is 277777777 full hours, which leave 37
    // after wrapping at 60.
    const Case cases[] = {
        {0, "00:00:00"},         {59, "00:00:59"},   {3599, "00:59:59"},
        {3725, "01:02:05"},      {215999, "59:59:59"},
        {216000, "00:00:00"},    // the hours wrap at 60
        {INT64_C(1000000000000), "37:46:40"}, // needs 64-bit arithmetic in both builds
    };
    for (const Case& c : cases) {
        char buffer[TIME_TEXT_SIZE];
        EXPECT_STREQ(formatTime(c.seconds, buffer), c.text) << c.seconds;
    }
}

TEST(Io, ThousandsText) {
    struct Case {
        uint64_t number;
        const char* text;
    };
    // Groups after the first keep their zeros, as in 1,000. The largest value gives the longest
    // text: 20 digits and 6 commas.
    const Case cases[] = {
        {0, "0"},
        {123, "123"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {UINT64_C(4294967296), "4,294,967,296"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const Case& c : cases) {
        char buffer[THOUSANDS_TEXT_SIZE];
        EXPECT_STREQ(formatWithThousands(c.number, buffer), c.text);
    }
}

TEST(Io, PositionDiagram) {
    ensureModulesInitialized();
    std::unique_ptr<SearchContext> context(new SearchContext());
    ASSERT_EQ(setupPositionFromFen(context.get(),
                                   "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
              0);
    char buffer[DIAGRAM_TEXT_SIZE];
    // Rank 8 comes first, empty squares are stars, and the text ends without a newline.
    EXPECT_STREQ(getPositionDiagram(&context->position, buffer),
                 "rnbqkbnr\npppppppp\n********\n********\n********\n********\n"
                 "PPPPPPPP\nRNBQKBNR\nWhite to move");

    // Reusing the context checks that nothing of the first position remains. Castling rights and
    // the en-passant square do not appear in the diagram.
    ASSERT_EQ(setupPositionFromFen(context.get(), "4k3/8/8/8/4P3/8/8/R3K3 b Q e3 0 1"), 0);
    EXPECT_STREQ(getPositionDiagram(&context->position, buffer),
                 "****k***\n********\n********\n********\n****P***\n********\n"
                 "********\nR***K***\nBlack to move");
}

// The logging routines, run in a temporary directory so that the log file
// can be read back.
class IoLog : public LogDirectoryTest {
protected:
    // The base class must be set up first, since this override replaces its SetUp and the
    // temporary directory would otherwise not be prepared.
    void SetUp() override {
        LogDirectoryTest::SetUp();
        ensureModulesInitialized();
    }
};

TEST_F(IoLog, MoveWithValue) {
    struct Case {
        Move move;
        const char* text;
    };
    const Case cases[] = {
        {NO_MOVE, "a1-b4 (0)\n"},
        {packMoveWithValue(E7, E8, QUEEN, -3), "e7-e8=Q (-3)\n"},
        {packMoveWithValue(G1, F3, 0, 4024), "g1-f3 (4024)\n"},
    };
    for (const Case& c : cases) {
        commandLineOptions.uciMode = 0;
        testing::internal::CaptureStdout();
        logMoveWithValue(c.move);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);

        // In UCI mode the text goes to the log file only.
        remove("corvane.log");
        // The log was deleted just before, so it must hold this one line and none from earlier
        // cases.
        commandLineOptions.uciMode = 1;
        testing::internal::CaptureStdout();
        logMoveWithValue(c.move);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(logContents(), c.text);
    }
}

TEST_F(IoLog, DumpPositionAndHaltShowsTheBoardAndWaitsForOneCharacter) {
    std::unique_ptr<SearchContext> context(new SearchContext());
    ASSERT_EQ(setupPositionFromFen(context.get(), "4k3/8/8/8/8/8/8/4K2R b K - 0 1"), 0);
    const char* diagram =
        "****k***\n********\n********\n********\n********\n********\n********\n****K**R\n"
        "Black to move\n";

    // Standard input from a pipe that holds two characters.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "xy", 2), 2);
    // With the write end closed, a read beyond the two characters reports end of file instead of
    // blocking the test.
    close(pipeEnds[1]);
    // Keeps a second descriptor for the real standard input, so that it can be put back after the
    // pipe has taken its place.
    int savedInput = dup(0);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(dup2(pipeEnds[0], 0), 0);
    // Descriptor 0 now refers to the pipe as well, so this one is no longer needed.
    close(pipeEnds[0]);

    commandLineOptions.uciMode = 0;
    testing::internal::CaptureStdout();
    dumpPositionAndHalt(&context->position);
    std::string screen = testing::internal::GetCapturedStdout();
    // Fetches what the halt left behind: 'x' was consumed, so 'y' must be next. This has to happen
    // before the real input is restored.
    int next = getchar();

    dup2(savedInput, 0);
    close(savedInput);
    // Clears any end-of-file or error state on stdin left from the pipe, which would otherwise
    // affect later reads.
    clearerr(stdin);

    // The screen shows the diagram, an empty line and the prompt, while the log receives the
    // diagram alone.
    EXPECT_EQ(screen, std::string(diagram) + "\nProgram halted. Hit RETURN to continue.");
    EXPECT_EQ(logContents(), diagram);
    EXPECT_EQ(next, 'y') << "the halt reads exactly one character";
}

} // namespace
