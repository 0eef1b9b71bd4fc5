// The evaluation driver: the order of its steps, the smaller steps (blocked
// pawns, outside men, back rank, space, threats, the bare-king drive), the
// final blend, the phase, the helpers of the module, and the material terms
// as the evaluation sees them.
#include <gtest/gtest.h>

#include "engine/material.h"
#include "tests/engine/evaluation_support.h"

namespace {

using evaltest::Caches;
using evaltest::positionFromFen;
using evaltest::readTerm;
using evaltest::squares;

class EvaluationDriverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { evaltest::initializeModules(); }

    int32_t evaluate(const char* fen) {
        Position position = positionFromFen(fen);
        EvaluationState state{};
        return evaluatePosition(&position, &state, caches_.pawn.get(), caches_.shelter.get());
    }

    int32_t term(int32_t step, const char* fen) {
        Position position = positionFromFen(fen);
        return readTerm(step, &position, &caches_);
    }

    Caches caches_;
};

TEST_F(EvaluationDriverTest, StartPositionScoresTheTempo) {
    // Every term but the tempo cancels: (20 * 256 * 16) / 4096.
    EXPECT_EQ(evaluate("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 20);
    EXPECT_EQ(evaluate("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 20);
}

// These need the king-and-pawn bitbase.
TEST_F(EvaluationDriverTest, BitbaseDrawsScoreZero) {
    const char* draws[] = {
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "k7/8/K7/P7/8/8/8/8 w - - 0 1",
        "4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1",
    };
    for (const char* fen : draws) {
        Position position = positionFromFen(fen);
        EXPECT_TRUE(isBitbaseDraw(&position)) << fen;
        EXPECT_EQ(evaluate(fen), 0) << fen;
    }
    // A won king-and-pawn ending is evaluated in full.
    Position won = positionFromFen("8/3P4/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_FALSE(isBitbaseDraw(&won));
}

// A won ending that the rook's-pawn recognizer scales to 0 (needs the
// material scaling).
TEST_F(EvaluationDriverTest, RookPawnWithTheKingInFrontScoresZero) {
    EXPECT_EQ(evaluate("8/1K6/8/Pk6/8/8/8/8 w - - 0 1"), 0);
}

TEST_F(EvaluationDriverTest, AttackMapsBeforeAndAfterKingSafety) {
    Position position = positionFromFen(evaltest::referencePositions[1].fen);
    EvaluationState state = evaltest::runStepsThrough(4, &position, &caches_);
    for (int32_t c = WHITE; c <= BLACK; c++) EXPECT_EQ(state.attacks[c], state.pawnAttacks[c]);
    // Knight, bishop and rook attacks before king safety, queens after it.
    evaltest::runStep(5, &position, &state, &caches_);
    for (int32_t c = WHITE; c <= BLACK; c++) {
        EXPECT_EQ(state.attacks[c], state.pawnAttacks[c] | state.knightAttacks[c] | state.bishopAttacks[c] |
                                        state.rookAttacks[c]);
        EXPECT_NE(state.queenAttacks[c] & ~state.attacks[c], 0u);
    }
    evaltest::runStep(6, &position, &state, &caches_);
    evaltest::runStep(7, &position, &state, &caches_);
    for (int32_t c = WHITE; c <= BLACK; c++) {
        EXPECT_EQ(state.attacks[c], state.pawnAttacks[c] | state.knightAttacks[c] | state.bishopAttacks[c] |
                                        state.rookAttacks[c] | state.queenAttacks[c]);
    }
}

TEST_F(EvaluationDriverTest, KingDangerFromKingSafetyThenPassers) {
    // The black king's shelter danger (h8, no pawns: 115, base 76) stands
    // until the d7 passer (193 opening) raises it.
    Position position = positionFromFen("7k/3P4/8/8/8/8/8/K7 w - - 0 1");
    EvaluationState afterKingSafety = evaltest::runStepsThrough(6, &position, &caches_);
    EXPECT_EQ(afterKingSafety.kingDanger[BLACK], 76);
    EvaluationState afterPassers = evaltest::runStepsThrough(9, &position, &caches_);
    EXPECT_EQ(afterPassers.kingDanger[BLACK], 193);
    EXPECT_EQ(afterPassers.kingDanger[WHITE], afterKingSafety.kingDanger[WHITE]);
}

TEST_F(EvaluationDriverTest, SmallSteps) {
    struct Case {
        int32_t step;
        const char* fen;
        int32_t opening, endgame;
        const char* why;
    };
    const Case cases[] = {
        {8, "4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1", 0, 0, "both blocked"},
        {8, "4k3/8/8/8/4N3/4P3/8/4K3 w - - 0 1", -3, -10, "white pawn behind its knight"},
        {8, "4k3/4p3/4n3/8/8/8/8/4K3 w - - 0 1", 3, 10, "black pawn behind its knight"},
        // Ra7: one man up there, counted again as a rook: 2 x 2.
        {11, "4k3/R7/8/8/8/8/8/4K3 w - - 0 1", 4, 0, "a rook in the other half"},
        // Black's knight b2 and pawn h3: 2 x 5.
        {11, "4k3/R7/8/8/8/7p/1n6/4K3 w - - 0 1", 4 - 10, 0, "men on both sides"},
        // f2, g2, h2 cannot move: no free square.
        {12, "6k1/5ppp/8/8/8/5ppp/5PPP/6K1 w - - 0 1", -10, -15, "white pawns stuck"},
        {12, "6k1/8/8/8/8/8/r7/6K1 w - - 0 1", -10, -15, "second rank attacked"},
        {12, "6k1/5ppp/5PPP/8/8/8/5PPP/6K1 w - - 0 1", 10, 15, "black pawns stuck"},
        {12, "4k3/8/8/8/8/6K1/r7/8 w - - 0 1", 0, 0, "king off its back rank"},
        // f2 and h2 stand behind their own pawns, g2 behind a black knight
        // that attacks none of them.
        {12, "6k1/8/8/8/8/5PnP/5PPP/6K1 w - - 0 1", -10, -15, "pawns stuck behind men of both colours"},
        // One minor piece: 1 x (10 - 12) / 4 truncates to 0.
        {13, "4k3/8/8/8/8/8/2PP4/1N2K3 w - - 0 1", 0, 0, "space truncated towards zero"},
        // Two: 4 x (10 - 12) / 4.
        {13, "1n2k3/8/8/8/8/8/2PP4/1N2K3 w - - 0 1", -2, 0, "space"},
        // c3 and c2 behind c4 count twice: 4 x (13 - 11) / 4.
        {13, "1n2k3/8/8/8/2P5/8/8/1N2K3 w - - 0 1", 2, 0, "space behind a pawn"},
        {13, "4k3/8/8/8/2P5/8/8/4K3 w - - 0 1", 0, 0, "no minor pieces"},
        {13, "2b1k3/8/8/8/8/8/2PP4/2B1K3 w - - 0 1", -2, 0, "bishops are minor pieces"},
        // c4 and e4, attacked by d5 (and by d3): white 12 - d3 - 2 + d2 = 10,
        // black 12 - d5 + d6 + d7 = 13: 4 x (10 - 13) / 4.
        {13, "1n2k3/8/8/3p4/8/3P4/8/1N2K3 w - - 0 1", -3, 0, "squares attacked by pawns"},
        // c4 and c3 behind c5 count twice, c2 does not; black loses d6 to
        // the pawn: 4 x (14 - 11) / 4.
        {13, "1n2k3/8/8/2P5/8/8/8/1N2K3 w - - 0 1", 3, 0, "one or two squares behind a pawn"},
        // Nd4 alone attacks e6 and f5; c6 is attacked by both knights and
        // stays black's: 4 x (12 - 10) / 4.
        {13, "1n2k3/8/8/8/3N4/8/8/4K3 w - - 0 1", 2, 0, "squares attacked by both sides"},
    };
    for (const Case& c : cases) {
        int32_t value = term(c.step, c.fen);
        EXPECT_EQ(getOpeningScore(value), c.opening) << c.why;
        EXPECT_EQ(getEndgameScore(value), c.endgame) << c.why;
    }
}

// The tempo acts on both halves: with symmetric pawns and rooks (phase 213,
// scale 16) the value is (10 x 213 x 16 + 20 x 43 x 16) / 4096.
TEST_F(EvaluationDriverTest, TempoInBothHalves) {
    EXPECT_EQ(evaluate("r3k3/pppppppp/8/8/8/8/PPPPPPPP/R3K3 w - - 0 1"), 11);
    EXPECT_EQ(evaluate("r3k3/pppppppp/8/8/8/8/PPPPPPPP/R3K3 b - - 0 1"), 11);
    // Pawns only (phase 256): the endgame half alone, 10.
    EXPECT_EQ(evaluate("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1"), 10);
}

// King safety counts for a king whose opponent has a queen and at least
// three men besides pawns, its king included.
TEST_F(EvaluationDriverTest, KingSafetyActive) {
    const struct {
        const char* fen;
        uint8_t white, black;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/8/8/qn2K3 w - - 0 1", 1, 0},
        {"4k3/8/8/8/8/8/8/rn2K3 w - - 0 1", 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 1},
    };
    for (const auto& c : cases) {
        Position position = positionFromFen(c.fen);
        EvaluationState state = evaltest::runStepsThrough(3, &position, &caches_);
        EXPECT_EQ(state.kingSafetyActive[WHITE], c.white) << c.fen;
        EXPECT_EQ(state.kingSafetyActive[BLACK], c.black) << c.fen;
    }
}

TEST_F(EvaluationDriverTest, ThreatBonus) {
    struct Case {
        int32_t white, black;
        int32_t expected;
    };
    const Case cases[] = {
        {1, 0, 0},
        {2, 0, packScore(15, 25)},
        {0, 2, packScore(-15, -25)},
        {3, 3, 0},
        {1, 1, 0},
    };
    for (const Case& c : cases) {
        EvaluationState state{};
        state.threats[WHITE] = c.white;
        state.threats[BLACK] = c.black;
        evaluateThreats(&state);
        EXPECT_EQ(state.score, c.expected) << c.white << " " << c.black;
    }
    // Nb3 attacks the rook, c2 the bishop: two white threats.
    EXPECT_EQ(term(14, "4k3/8/8/2r5/8/1N1b4/2P5/4K3 w - - 0 1"), packScore(15, 25));
}

TEST_F(EvaluationDriverTest, FinalScore) {
    // With m = 16 and phase 0: the opening half of total + tempo.
    Position start = positionFromFen(evaltest::referencePositions[0].fen);
    EvaluationState state{};
    state.score = packScore(100, -300);
    EXPECT_EQ(getFinalScore(&start, &state), 120);
    Position black = positionFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(getFinalScore(&black, &state), -80);
    // evaluateMaterialOnly is the final score without the positional sum.
    for (const auto& reference : evaltest::referencePositions) {
        Position position = positionFromFen(reference.fen);
        state.score = 0;
        EXPECT_EQ(evaluateMaterialOnly(&position), getFinalScore(&position, &state)) << reference.name;
    }
}

TEST_F(EvaluationDriverTest, GamePhase) {
    struct Case {
        const char* fen;
        int32_t phase;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 256},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", (22 * 256 + 12) / 24},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 256},
        {"qqqqk3/8/8/8/8/8/8/QQQQK3 w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(getGamePhase(&position), c.phase) << c.fen;
        EXPECT_EQ(getGamePhase(&position), position.phase) << c.fen;
    }
}

TEST_F(EvaluationDriverTest, SmallHelpers) {
    // getRaceDistance: the file distance unless a is ahead of b.
    EXPECT_EQ(getRaceDistance(E2, WHITE, E7), 0);
    EXPECT_EQ(getRaceDistance(E7, WHITE, C2), 5);
    EXPECT_EQ(getRaceDistance(B2, WHITE, G2), 5);
    EXPECT_EQ(getRaceDistance(E2, BLACK, E7), 5);
    EXPECT_EQ(getRaceDistance(E7, BLACK, E2), 0);

    struct PawnCase {
        const char* fen;
        int32_t square, color;
        bool rammedAndSafe;
        Bitboard stuck;   // getStuckPawns of the colour
    };
    const PawnCase pawnCases[] = {
        {"4k3/8/8/4p3/4P3/2P5/8/4K3 w - - 0 1", E4, WHITE, true, squares({E4})},
        {"4k3/8/8/4p3/4P3/2P5/8/4K3 w - - 0 1", E5, BLACK, true, squares({E5})},
        {"4k3/8/8/3pp3/4P3/8/8/4K3 w - - 0 1", E4, WHITE, false, squares({E4})},
        {"4k3/8/8/8/4P3/4P3/8/4K3 w - - 0 1", E4, WHITE, false, squares({E3})},
        {"4k3/8/8/4p3/4P3/5P2/8/4K3 w - - 0 1", E4, WHITE, true, squares({F3})},
    };
    for (const PawnCase& c : pawnCases) {
        Position position = positionFromFen(c.fen);
        EvaluationState state{};
        evaluatePawnStructure(&position, &state);
        EXPECT_EQ(isPawnRammedAndSafe(&position, &state, c.square, c.color), c.rammedAndSafe) << c.fen;
        EXPECT_EQ(getStuckPawns(&position, &state, c.color), c.stuck) << c.fen;
    }

    struct XrayCase {
        const char* fen;
        bool rook;
        int32_t square, from;
        bool anyCode, noQueens;
        int32_t expected;
    };
    const XrayCase xrays[] = {
        // The queen on a1 sees the bishop e5 behind the knight c3.
        {"4k3/8/8/4B3/8/2N5/8/Q3K3 w - - 0 1", false, C3, A1, false, false, WHITE_BISHOP},
        {"4k3/8/8/4B3/8/2N5/8/B3K3 w - - 0 1", false, C3, A1, false, false, NO_PIECE},
        {"4k3/8/8/4B3/8/2N5/8/B3K3 w - - 0 1", false, C3, A1, true, false, WHITE_BISHOP},
        {"4k3/8/8/4Q3/8/2N5/8/B3K3 w - - 0 1", false, C3, A1, true, false, WHITE_QUEEN},
        {"4k3/8/8/4Q3/8/2N5/8/B3K3 w - - 0 1", false, C3, A1, true, true, NO_PIECE},
        {"4k3/8/8/4R3/8/8/4N3/4Q1K1 b - - 0 1", true, E2, E1, false, false, WHITE_ROOK},
        {"4k3/8/8/4R3/8/8/4N3/4Q1K1 b - - 0 1", true, E2, E1, false, false, WHITE_ROOK},
        {"4k3/8/8/4r3/8/8/4N3/4Q1K1 w - - 0 1", true, E2, E1, true, false, NO_PIECE},
    };
    for (const XrayCase& c : xrays) {
        Position position = positionFromFen(c.fen);
        int32_t code = c.rook ? getRookXrayAttacker(&position, WHITE, c.square, c.from, c.anyCode, c.noQueens)
                              : getBishopXrayAttacker(&position, WHITE, c.square, c.from, c.anyCode, c.noQueens);
        EXPECT_EQ(code, c.expected) << c.fen;
    }

    Position passers = positionFromFen("4k3/8/8/8/P6P/8/8/4K3 w - - 0 1");
    EvaluationState state{};
    evaluatePawnStructure(&passers, &state);
    EXPECT_EQ(getPasserKingFileSpan(&passers, &state, WHITE), 7);
    EXPECT_EQ(getPasserKingFileSpan(&passers, &state, BLACK), 0);
    Position bPawn = positionFromFen("4k3/8/8/1P6/8/8/8/4K3 w - - 0 1");
    evaluatePawnStructure(&bPawn, &state);
    EXPECT_EQ(getPasserKingFileSpan(&bPawn, &state, WHITE), 3);
    EXPECT_EQ(getPawnKingFileSpan(&bPawn, WHITE), 3);
    EXPECT_EQ(getPawnKingFileSpan(&bPawn, BLACK), 0);

    Position start = positionFromFen(evaltest::referencePositions[0].fen);
    EXPECT_TRUE(hasSymmetricOfficers(&start));
    const struct {
        const char* fen;
        bool symmetric;
    } officers[] = {
        {"rn2k3/8/8/8/8/8/8/RN2K3 w - - 0 1", true},
        {"rb2k3/8/8/8/8/8/8/RN2K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/RN2K3 w - - 0 1", false},
        {"q3k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
    };
    for (const auto& c : officers) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(hasSymmetricOfficers(&position), c.symmetric) << c.fen;
    }

    EXPECT_EQ(evaluateMaterialOnly(&start), 20);
    EXPECT_EQ(getPieceMaterial(&start, WHITE), 300 * 7 + 200 * 2 + 650);
    EXPECT_EQ(getPieceMaterial(&start, BLACK), 300 * 7 + 200 * 2 + 650);
    EXPECT_EQ(getPieceMaterial(&bPawn, WHITE), 0);

    EXPECT_TRUE(isScoreAgainstSideToMove(&start, -1));
    EXPECT_FALSE(isScoreAgainstSideToMove(&start, 0));
    EXPECT_FALSE(isScoreAgainstSideToMove(&start, 5));
    Position blackToMove = positionFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_TRUE(isScoreAgainstSideToMove(&blackToMove, 1));
    EXPECT_FALSE(isScoreAgainstSideToMove(&blackToMove, 0));
    EXPECT_FALSE(isScoreAgainstSideToMove(&blackToMove, -3));

    struct CodeCase {
        int32_t code;
        MaterialCodeFields counts;
    };
    const CodeCase codes[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {1 + 2 * 2 + 8 + 32 * 3 + 128 * 1, {1, 2, 1, 0, 3, 1}},
        {511, {1, 3, 1, 1, 3, 3}},
        {16 + 256, {0, 0, 0, 1, 0, 2}},
    };
    for (const CodeCase& c : codes) {
        MaterialCodeFields m = unpackMaterialCode(c.code);
        EXPECT_EQ(m.queens, c.counts.queens) << c.code;
        EXPECT_EQ(m.rooks, c.counts.rooks) << c.code;
        EXPECT_EQ(m.lightBishops, c.counts.lightBishops) << c.code;
        EXPECT_EQ(m.darkBishops, c.counts.darkBishops) << c.code;
        EXPECT_EQ(m.knights, c.counts.knights) << c.code;
        EXPECT_EQ(m.pawns, c.counts.pawns) << c.code;
    }
}

// The material terms the evaluation takes from the material module; they
// need its real tables.
TEST_F(EvaluationDriverTest, MaterialTermsOfTheEvaluation) {
    struct ScaleCase {
        const char* fen;
        int32_t favoured;   // sign of the score handed to getMaterialScale
        int32_t scale;
        const char* why;
    };
    const ScaleCase scales[] = {
        {"1r6/6k1/8/6P1/8/8/8/R3K3 w - - 0 1", 1, 2, "rook and knight's pawn, king in front"},
        {"1k6/8/8/8/P7/8/8/4KB2 w - - 0 1", 1, 16, "rook's pawn, bishop of the right colour"},
        {"1k6/8/8/8/P7/8/8/2B1K3 w - - 0 1", 1, 0, "rook's pawn, wrong bishop, king on b8"},
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 1, 0, "two knights"},
        {"1nbrk1n1/8/8/8/8/8/8/1NBRK1N1 w - - 0 1", 1, 16, "five men besides pawns"},
        {"1nbrk1n1/8/8/8/8/8/8/1NBRK1N1 w - - 0 1", -1, 16, "five men besides pawns, black"},
        {"3qk2q/8/8/8/8/8/8/3QK2Q w - - 0 1", 1, 16, "two queens"},
        {"4kb2/8/8/8/8/8/8/4KBN1 w - - 0 1", 1, 1, "light bishop and knight against a dark bishop"},
    };
    for (const ScaleCase& c : scales) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(getMaterialScale(&position, c.favoured), c.scale) << c.why;
    }

    Position knightBishop = positionFromFen("2b1k3/pppppppp/8/8/8/8/PPPPPPPP/1N2K3 w - - 0 1");
    EXPECT_EQ(evaluateMaterialImbalance(&knightBishop), packScore(6, 42));
    Position pair = positionFromFen("2b1kb2/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(evaluateMaterialImbalance(&pair), packScore(-52, -67));
    int32_t saved = valueBishopPairOpening;
    valueBishopPairOpening = 55;
    EXPECT_EQ(evaluateMaterialImbalance(&pair), packScore(-55, -67));
    valueBishopPairOpening = saved;

    // A bare king driven to the edge: 15 x 9 - 5 x 2 + 35.
    EXPECT_EQ(term(10, "k7/8/2K5/8/8/8/8/7R w - - 0 1"), packScore(160, 160));
    EXPECT_EQ(term(10, "7r/8/8/8/8/2k5/8/K7 b - - 0 1"), packScore(-160, -160));
}

} // namespace
