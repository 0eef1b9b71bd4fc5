#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "engine/bitbase.h"
#include "tests/support.h"

namespace {

constexpr int32_t BITBASE_BITS = 64 * KING_PAWN_BITBASE_WORDS;

// The position with every man mirrored file-wise (a <-> h), or with the
// colours exchanged (ranks mirrored, s ^ 56, and the other side to move).
Position mirroredPosition(const Position& position, bool exchangeColors) {
    Position mirror;
    clearPosition(&mirror);
    for (int32_t s = 0; s < 64; s++) {
        int32_t code = position.piece[s];
        if (code == NO_PIECE) continue;
        if (exchangeColors) {
            mirror.piece[s ^ 56] = code ^ 1;
        } else {
            mirror.piece[s ^ 7] = code;
        }
    }
    mirror.activeColor = exchangeColors ? getOpponent(position.activeColor) : position.activeColor;
    initializePosition(&mirror);
    return mirror;
}

// ---------------------------------------------------------------- index arithmetic

TEST(Bitbase, IndexArithmetic) {
    EXPECT_EQ(foldSquareToHalfBoard(A1), 0);
    EXPECT_EQ(foldSquareToHalfBoard(D1), 3);
    EXPECT_EQ(foldSquareToHalfBoard(A2), 4);
    EXPECT_EQ(foldSquareToHalfBoard(D8), 31);
    // The lowest and the highest entry, and the word/shift form of one entry
    // between them: word k + 64 (P - 8) + 3136 (p - 8), shift 2 f(K).
    EXPECT_EQ(combineBitbaseIndex(A1, A1, A2, A2), 0);
    EXPECT_EQ(combineBitbaseIndex(D8, H8, BITBASE_NO_PAWN, BITBASE_NO_PAWN), BITBASE_BITS - 2);
    const int32_t index = combineBitbaseIndex(C6, C8, C7, BITBASE_NO_PAWN);
    EXPECT_EQ(index / 64, C8 + 64 * (C7 - 8) + 3136 * (BITBASE_NO_PAWN - 8));
    EXPECT_EQ(index % 64, 2 * foldSquareToHalfBoard(C6));
}

// Normalisation: Black to move reads the colour-exchanged entry, a king on
// files e-h the file-mirrored one, and a missing pawn stays 56.
TEST(Bitbase, IndexNormalisation) {
    struct Case {
        const char* fen;
        int32_t king, otherKing, pawn, otherPawn;
    };
    const Case cases[] = {
        {"2k5/2P5/2K5/8/8/8/8/8 w - - 0 1", C6, C8, C7, BITBASE_NO_PAWN},
        {"2k5/2P5/2K5/8/8/8/8/8 b - - 0 1", C1, C3, BITBASE_NO_PAWN, C2},
        {"5k2/5P2/5K2/8/8/8/8/8 w - - 0 1", C6, C8, C7, BITBASE_NO_PAWN},
        {"k7/7p/8/8/8/8/8/K7 w - - 0 1", A1, A8, BITBASE_NO_PAWN, H7},
        {"k7/7p/8/8/8/8/8/K7 b - - 0 1", A1, A8, H2, BITBASE_NO_PAWN},
        {"4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1", D1, D8, E4, E5},
        {"7k/8/8/8/8/8/8/7K b - - 0 1", A1, A8, BITBASE_NO_PAWN, BITBASE_NO_PAWN},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        EXPECT_EQ(getBitbaseIndex(&context->position),
                  combineBitbaseIndex(c.king, c.otherKing, c.pawn, c.otherPawn))
            << c.fen;
    }
}

// ---------------------------------------------------------------- which positions are probed

TEST(Bitbase, KingPawnEndings) {
    struct Case {
        const char* fen;
        bool ending;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0 1", true},
        {"8/8/8/8/4Pp2/8/8/K6k b - - 0 1", true},
        {"8/5p2/8/8/8/8/8/K6k w - - 0 1", true},
        // The en-passant right makes it a position the table does not hold.
        {"8/8/8/8/4Pp2/8/8/K6k b - e3 0 1", false},
        {"8/8/8/8/4P3/8/8/K6k b - e3 0 1", false},
        // Two pawns of one side, or any piece.
        {"8/8/8/8/4PP2/8/8/K6k w - - 0 1", false},
        {"8/8/8/8/4N3/8/8/K6k w - - 0 1", false},
        {"8/8/8/8/4p3/8/8/K5qk w - - 0 1", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        EXPECT_EQ(isKingPawnEnding(&context->position), c.ending) << c.fen;
    }
}

// ---------------------------------------------------------------- values

// Each position, its file-mirrored and its colour-exchanged twin probe alike.
TEST(Bitbase, ProbeValues) {
    struct Case {
        const char* fen;
        int32_t value;
    };
    const Case cases[] = {
        // Kc6, Pc7 against Kc8: White wins; Black to move is stalemated.
        {"2k5/2P5/2K5/8/8/8/8/8 w - - 0 1", 800},
        {"2k5/2P5/2K5/8/8/8/8/8 b - - 0 1", 0},
        // Kb6, Pa7 against Ka8: a draw whoever moves.
        {"k7/P7/1K6/8/8/8/8/8 w - - 0 1", 0},
        {"k7/P7/1K6/8/8/8/8/8 b - - 0 1", 0},
        // Ke6, Pe5 against Ke8: won whoever moves.
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 800},
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -800},
        // Ka1 against Ka8, Ph7: the pawn runs through.
        {"k7/7p/8/8/8/8/8/K7 w - - 0 1", -800},
        {"k7/7p/8/8/8/8/8/K7 b - - 0 1", 800},
        // Won only by promoting to a rook: a queen stalemates.
        {"8/5P1k/7p/7K/8/8/8/8 w - - 0 1", 800},
        {"8/6P1/7k/7p/7K/8/8/8 w - - 0 1", 800},
        // h2-h4 would win but for g4xh3 en passant.
        {"8/k7/8/8/6p1/8/7P/7K w - - 0 1", 0},
        // a5-a6 saves the pawn; Black to move takes it.
        {"8/1K6/8/Pk6/8/8/8/8 w - - 0 1", 800},
        {"8/1K6/8/Pk6/8/8/8/8 b - - 0 1", 0},
        // A rook's pawn with the defending king in the corner.
        {"k7/8/K7/P7/8/8/8/8 w - - 0 1", 0},
        {"k7/8/K7/P7/8/8/8/8 b - - 0 1", 0},
        // Blocked centre pawns, each king guards its own.
        {"4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1", 0},
        // Bare kings.
        {"8/8/3k4/8/8/3K4/8/8 w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        const Position& position = context->position;
        ASSERT_TRUE(isKingPawnEnding(&position)) << c.fen;
        EXPECT_EQ(probeEndgameBitbase(&position), c.value) << c.fen;
        for (bool exchangeColors : {false, true}) {
            Position twin = mirroredPosition(position, exchangeColors);
            EXPECT_EQ(probeEndgameBitbase(&twin), c.value) << fenOf(&twin);
            EXPECT_EQ(getBitbaseIndex(&twin), getBitbaseIndex(&position)) << fenOf(&twin);
        }
    }
}

// Why the two rook promotions win: f8=Q (g8=Q) stalemates and every move
// that stays a king-and-pawn ending draws.
TEST(Bitbase, OnlyTheRookPromotionWins) {
    for (const char* fen : {"8/5P1k/7p/7K/8/8/8/8 w - - 0 1", "8/6P1/7k/7p/7K/8/8/8 w - - 0 1"}) {
        std::unique_ptr<SearchContext> context = contextFromFen(fen);
        StagedMoveList moves;
        generateLegalMoves(context.get(), &moves);
        int32_t promotions = 0;
        for (int32_t i = 0; i < moves.count; i++) {
            Move move = moves.moves[i];
            makeMove(context.get(), move);
            const Position* next = &context->position;
            if (getPromotionPiece(move) == QUEEN) {
                StagedMoveList replies;
                generateLegalMoves(context.get(), &replies);
                EXPECT_EQ(replies.count, 0) << fen;
                EXPECT_EQ(isNotInCheck(next), 1) << fen;
            }
            if (getPromotionPiece(move) != 0) {
                promotions++;
            } else {
                ASSERT_TRUE(isKingPawnEnding(next)) << fenOf(next);
                EXPECT_EQ(probeEndgameBitbase(next), 0) << fenOf(next);
            }
            unmakeMove(context.get());
        }
        EXPECT_EQ(promotions, 4) << fen;
    }
}

// After h2-h4 the table would call the position lost for Black; the capture
// g4xh3 en passant leaves a drawn king against king and pawn.
TEST(Bitbase, EnPassantCaptureSavesTheDraw) {
    std::unique_ptr<SearchContext> context = contextFromFen("8/k7/8/8/6p1/8/7P/7K w - - 0 1");
    makeMove(context.get(), packMove(H2, H4, 0));
    EXPECT_EQ(context->position.enPassantSquare, H3);
    EXPECT_FALSE(isKingPawnEnding(&context->position));
    Position withoutRight = context->position;
    withoutRight.enPassantSquare = NO_SQUARE;
    EXPECT_EQ(probeEndgameBitbase(&withoutRight), -800);
    makeMove(context.get(), packMove(G4, H3, 0));
    ASSERT_TRUE(isKingPawnEnding(&context->position));
    EXPECT_EQ(fenOf(&context->position).substr(0, 23), "8/k7/8/8/8/7p/8/7K w - ");
    EXPECT_EQ(probeEndgameBitbase(&context->position), 0);
}

// ---------------------------------------------------------------- the carried table

TEST(Bitbase, TableEqualsTheCommittedFile) {
    FILE* file = fopen(CORVANE_BITBASE_FILE, "rb");
    ASSERT_NE(file, nullptr) << CORVANE_BITBASE_FILE;
    std::vector<uint8_t> bytes(KING_PAWN_BITBASE_WORDS * 8 + 1);
    size_t count = fread(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    ASSERT_EQ(count, (size_t)KING_PAWN_BITBASE_WORDS * 8);
    int32_t differing = 0;
    for (int32_t i = 0; i < KING_PAWN_BITBASE_WORDS; i++) {
        uint64_t word = 0;
        for (int32_t k = 7; k >= 0; k--) word = (word << 8) | bytes[8 * i + k];
        if (word != kingPawnBitbase[i]) differing++;
    }
    EXPECT_EQ(differing, 0);
    // Entries read 0, 1 or 2 only.
    int32_t threes = 0;
    for (int32_t i = 0; i < KING_PAWN_BITBASE_WORDS; i++) {
        uint64_t word = kingPawnBitbase[i];
        threes += __builtin_popcountll(word & (word >> 1) & 0x5555555555555555ULL);
    }
    EXPECT_EQ(threes, 0);
}

// ---------------------------------------------------------------- cross-check with the engine

// Random legal king-and-pawn positions: the entry must be the best over the
// engine's own legal moves, each successor read from the table. Positions
// with a promotion, or with a successor that keeps a real en-passant
// capture, are left out (their successors are no table positions); a double
// step that no pawn can take is read without its en-passant square.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int32_t CROSS_CHECK_SAMPLES = 50000;
#else
constexpr int32_t CROSS_CHECK_SAMPLES = 200000;
#endif

uint64_t nextRandom(uint64_t* state) {
    uint64_t x = *state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    *state = x;
    return x * 0x2545f4914f6cdd1dULL;
}

bool hasEnPassantCapture(SearchContext* context) {
    StagedMoveList replies;
    generateLegalMoves(context, &replies);
    for (int32_t i = 0; i < replies.count; i++) {
        Move reply = replies.moves[i];
        if (getToSquare(reply) == context->position.enPassantSquare &&
            pieceType(context->position.piece[getFromSquare(reply)]) == PAWN) {
            return true;
        }
    }
    return false;
}

// The probe of the context's position seen through its legal moves; false
// when the position is not to be sampled.
bool valueThroughMoves(SearchContext* context, int32_t* value) {
    StagedMoveList moves;
    generateLegalMoves(context, &moves);
    if (moves.count == 0) {
        *value = isNotInCheck(&context->position) ? 0 : -800;
        return true;
    }
    bool anyDraw = false, anyLoss = false;
    for (int32_t i = 0; i < moves.count; i++) {
        if (getPromotionPiece(moves.moves[i]) != 0) return false;
    }
    for (int32_t i = 0; i < moves.count; i++) {
        makeMove(context, moves.moves[i]);
        Position next = context->position;
        bool sampled = next.enPassantSquare == NO_SQUARE || !hasEnPassantCapture(context);
        unmakeMove(context);
        if (!sampled) return false;
        next.enPassantSquare = NO_SQUARE;
        EXPECT_TRUE(isKingPawnEnding(&next)) << fenOf(&next);
        int32_t nextValue = probeEndgameBitbase(&next);
        anyLoss = anyLoss || nextValue == -800;
        anyDraw = anyDraw || nextValue == 0;
    }
    *value = anyLoss ? 800 : anyDraw ? 0 : -800;
    return true;
}

TEST(Bitbase, AgreesWithTheEngineMoves) {
    ensureModulesInitialized();
    std::unique_ptr<SearchContext> context(new SearchContext());
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    int32_t sampled = 0, disagreements = 0, lossesSeen = 0, winsSeen = 0;
    while (sampled < CROSS_CHECK_SAMPLES) {
        Position position;
        clearPosition(&position);
        int32_t squares[4];
        for (int32_t man = 0; man < 4; man++) {
            uint64_t r = nextRandom(&state);
            squares[man] = man < 2 ? (int32_t)(r % 64) : (r % 4 == 0) ? NO_SQUARE : 8 + (int32_t)(r % 48);
        }
        bool distinct = true;
        for (int32_t a = 0; a < 4; a++) {
            for (int32_t b = a + 1; b < 4; b++) {
                distinct = distinct && (squares[a] == NO_SQUARE || squares[a] != squares[b]);
            }
        }
        if (!distinct) continue;
        const int32_t codes[4] = {WHITE_KING, BLACK_KING, WHITE_PAWN, BLACK_PAWN};
        for (int32_t man = 0; man < 4; man++) {
            if (squares[man] != NO_SQUARE) position.piece[squares[man]] = codes[man];
        }
        position.activeColor = (int32_t)(nextRandom(&state) & 1);
        initializePosition(&position);
        if (validatePosition(&position) != POSITION_VALID || !isPositionLegal(&position)) continue;

        setContextPosition(context.get(), &position);
        resetSearchContext(context.get());
        context->historyTables[0] = nullptr;
        int32_t expected;
        if (!valueThroughMoves(context.get(), &expected)) continue;
        sampled++;

        ASSERT_TRUE(isKingPawnEnding(&position)) << fenOf(&position);
        const int32_t index = getBitbaseIndex(&position);
        ASSERT_GE(index, 0) << fenOf(&position);
        ASSERT_LT(index, BITBASE_BITS) << fenOf(&position);
        int32_t value = probeEndgameBitbase(&position);
        if (value != expected && disagreements++ < 10) {
            ADD_FAILURE() << fenOf(&position) << ": table " << value << ", moves " << expected;
        }
        lossesSeen += value == -800;
        winsSeen += value == 800;
        for (bool exchangeColors : {false, true}) {
            Position twin = mirroredPosition(position, exchangeColors);
            ASSERT_EQ(getBitbaseIndex(&twin), index) << fenOf(&position) << " / " << fenOf(&twin);
        }
    }
    EXPECT_EQ(disagreements, 0);
    // The sample holds every kind of entry.
    EXPECT_GT(lossesSeen, CROSS_CHECK_SAMPLES / 50);
    EXPECT_GT(winsSeen, CROSS_CHECK_SAMPLES / 50);
}

} // namespace
