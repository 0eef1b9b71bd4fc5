// Tests of the Position module: tables and keys, initialisation and
// validation, context set-up, making and unmaking moves, attacks, legality
// and static exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/position.h"
#include "tests/board/position_checks.h"
#include "tests/support.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KIWIPETE_FEN = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// White and black each with fifteen men of one kind: a valid position whose
// phase weight (90) runs past the end of the phase table.
const char* const MANY_QUEENS_FEN = "krrrrrrr/rrrrrrrr/8/8/8/8/QQQQQQQK/QQQQQQQQ w - - 0 1";

class PositionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureModulesInitialized(); }
};

// A move in a position and what a function gives for it.
struct MoveCase {
    const char* fen;
    Move move;
    int32_t expected;
};

// ---------------------------------------------------------------- tables and keys

TEST_F(PositionTest, HashingKeysAreDistinctAndNonZero) {
    std::vector<uint64_t> keys(zobristKeys, zobristKeys + ZOBRIST_KEY_COUNT);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 0ULL), 0);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST_F(PositionTest, PieceTables) {
    const int32_t values[][2] = {{NO_PIECE, 0}, {WHITE_KING, 30000}, {BLACK_QUEEN, 1108},
                                 {WHITE_ROOK, 560}, {BLACK_BISHOP, 352}, {WHITE_KNIGHT, 352},
                                 {BLACK_PAWN, 112}};
    for (const auto& entry : values) {
        EXPECT_EQ(pieceValue[entry[0]], entry[1]) << "piece " << entry[0];
    }
    EXPECT_EQ(phaseOfWeight[0], 256);
    EXPECT_EQ(phaseOfWeight[12], 128);
    EXPECT_EQ(phaseOfWeight[24], 0);
    EXPECT_EQ(phaseOfWeight[PHASE_WEIGHT_LIMIT], 0);
    EXPECT_EQ(materialCountUnit[BLACK_BISHOP], 1 << 28);
    EXPECT_EQ(materialCountUnit[WHITE_PAWN], 0);
    EXPECT_EQ(materialCountUnit[BLACK_KING], 0);
    // Queens 1, rooks 2, knights 2, pawns 8 (counts above 3 saturate).
    EXPECT_EQ(materialIndexTable[1 + 16 * 2 + 256 * 2 + 4096 * 8], 1 + 4 + 64 + 384);
    // Ten queens lie outside the filled range.
    EXPECT_EQ(materialIndexTable[10], 0);
}

// ---------------------------------------------------------------- initialisation

TEST_F(PositionTest, StartPositionFields) {
    Position position = positionFromFen(START_FEN);
    EXPECT_EQ(position.phaseWeight, 24);
    EXPECT_EQ(position.phase, 0);
    EXPECT_EQ(position.pieceCount[WHITE], 16);
    EXPECT_EQ(position.pieceCount[BLACK], 16);
    EXPECT_EQ(position.pawnCount[WHITE], 8);
    EXPECT_EQ(position.pawnCount[BLACK], 8);
    EXPECT_EQ(position.materialSignature, 0x22212221u);
    EXPECT_EQ(position.kingSquare[WHITE], E1);
    EXPECT_EQ(position.kingSquare[BLACK], E8);
    EXPECT_EQ(position.castlingRights, 15);
    EXPECT_EQ(position.pieceSquareBalance, 0);
    EXPECT_EQ(getMaterialCount(&position, BLACK_KNIGHT), 2);
    EXPECT_EQ(getNonPawnCount(&position, WHITE), 8);
    EXPECT_EQ(getMovablePieces(&position, WHITE), rankMask[0] & ~squareBit[E1]);
    EXPECT_EQ(getRooksAndQueens(&position, BLACK), squareBit[A8] | squareBit[D8] | squareBit[H8]);
}

TEST_F(PositionTest, BareKings) {
    Position position = positionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(position.phaseWeight, 0);
    EXPECT_EQ(position.phase, 256);
    EXPECT_EQ(position.materialSignature, 0u);
    EXPECT_FALSE(hasMoreThanKing(&position, WHITE));
    EXPECT_EQ(getNonPawnCount(&position, BLACK), 1);
    EXPECT_FALSE(hasQueen(&position, WHITE));
}

TEST_F(PositionTest, CastlingRightsTheBoardContradictsAreDropped) {
    struct Case {
        const char* fen;
        int32_t rights;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 14},   // h1 rook missing
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 12},  // white king off e1
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 7},  // a8 holds no rook
        {"r3k2R/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 11},  // h8 rook is white
    };
    for (const auto& c : cases) {
        EXPECT_EQ(positionFromFen(c.fen).castlingRights, c.rights) << c.fen;
    }
}

TEST_F(PositionTest, EnPassantSquareTheBoardContradictsIsDropped) {
    struct Case {
        const char* fen;
        int32_t square;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", E3},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", NO_SQUARE},   // wrong side
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1", NO_SQUARE},     // no pawn passed
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1", NO_SQUARE}, // e3 occupied
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1", NO_SQUARE},   // e2 occupied
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", D6},
    };
    for (const auto& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(position.enPassantSquare, c.square) << c.fen;
        EXPECT_TRUE(isPositionConsistent(position));
    }
}

TEST_F(PositionTest, SideToMoveComplementsTheKey) {
    Position white = positionFromFen(KIWIPETE_FEN);
    Position black = positionFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1");
    EXPECT_EQ(black.hashValue, ~white.hashValue);
    EXPECT_EQ(black.pawnHashValue, white.pawnHashValue);
}

TEST_F(PositionTest, PawnKeyIgnoresPieces) {
    Position a = positionFromFen("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1");
    Position b = positionFromFen("r3k3/pp6/8/2q5/8/8/PP2N3/3K4 b - - 0 1");
    EXPECT_EQ(a.pawnHashValue, b.pawnHashValue);
    EXPECT_NE(a.hashValue, b.hashValue);
}

// ---------------------------------------------------------------- validation

TEST_F(PositionTest, ValidatePosition) {
    struct Case {
        const char* fen;
        int32_t result;
    };
    const Case cases[] = {
        {START_FEN, POSITION_VALID},
        {KIWIPETE_FEN, POSITION_VALID},
        {MANY_QUEENS_FEN, POSITION_VALID},
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", POSITION_VALID},          // side to move in check
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", POSITION_KING_COUNT},      // two white kings
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", POSITION_KING_COUNT},         // no black king
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", POSITION_PAWN_ON_BACK_RANK},
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", POSITION_PAWN_ON_BACK_RANK},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", POSITION_TOO_MANY_PAWNS},
        {"4k3/8/8/8/NNNNNNNN/8/PPPPPPPP/4K3 w - - 0 1", POSITION_TOO_MANY_MEN},
        {"4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", POSITION_OPPONENT_IN_CHECK},
    };
    for (const auto& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(validatePosition(&position), c.result) << c.fen;
    }
}

// ---------------------------------------------------------------- context set-up

TEST_F(PositionTest, SetupPositionFromFen) {
    auto context = std::make_unique<SearchContext>();
    std::memset(context.get(), 0x5a, sizeof(SearchContext));
    ASSERT_EQ(setupPositionFromFen(context.get(), START_FEN), 0);
    EXPECT_EQ(context->ply, 0);
    EXPECT_EQ(context->nodeCount, 0u);
    EXPECT_EQ(context->hashTable, &defaultHashTable);
    EXPECT_EQ(context->drawValue[WHITE], 0);
    EXPECT_EQ(context->drawValue[BLACK], 0);
    EXPECT_EQ(std::memcmp(&context->startPosition, &context->position, sizeof(Position)), 0);
    for (int32_t ply = 0; ply < MAX_PLY_RECORDS; ply++) {
        for (Move killer : context->plies[ply].killerMoves) {
            if (ply < 64) {
                EXPECT_EQ(killer, NO_MOVE) << "ply " << ply;
            } else {
                EXPECT_EQ(killer, 0x5a5a5a5au) << "ply " << ply;
            }
        }
    }
    for (int32_t i = 0; i < KEY_HISTORY_GAME; i++) {
        EXPECT_EQ(context->keyHistory[i], 0u) << "game entry " << i;
    }
    EXPECT_EQ(setupPositionFromFen(context.get(), "8/8/8/8/8/8/8 w - - 0 1"), -1);
}

// ---------------------------------------------------------------- make and unmake

// Makes one move on a context set up for the FEN text, checks the position
// after it and its byte-for-byte restoration by unmake.
struct MadeMove {
    std::unique_ptr<SearchContext> context;
    PositionSnapshot before;
    int32_t result;
};

MadeMove makeOnFen(const char* fen, Move move) {
    MadeMove made{contextFromFen(fen), {}, 0};
    made.before = takeSnapshot(made.context->position);
    made.result = makeMove(made.context.get(), move);
    EXPECT_TRUE(isPositionConsistent(made.context->position)) << fen;
    return made;
}

void expectUnmakeRestores(MadeMove* made) {
    unmakeMove(made->context.get());
    EXPECT_EQ(made->context->ply, 0);
    EXPECT_TRUE(isSameAsSnapshot(made->context->position, made->before));
}

TEST_F(PositionTest, DoubleStepSetsEnPassantSquare) {
    MadeMove made = makeOnFen(START_FEN, packMove(E2, E4, 0));
    const Position& position = made.context->position;
    EXPECT_EQ(position.enPassantSquare, E3);
    EXPECT_EQ(position.halfMoveClock, 0);
    EXPECT_EQ(position.activeColor, BLACK);
    EXPECT_EQ(position.moveNumber, 1);
    EXPECT_EQ(made.context->ply, 1);
    EXPECT_EQ(made.context->keyHistory[KEY_HISTORY_GAME], made.context->startPosition.hashValue);
    expectUnmakeRestores(&made);
}

TEST_F(PositionTest, NullMove) {
    const char* fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 3 1";
    MadeMove made = makeOnFen(fen, packMove(E2, E2, 0));
    const Position& position = made.context->position;
    const Position& start = made.context->startPosition;
    EXPECT_EQ(made.result, 0);
    EXPECT_EQ(position.activeColor, WHITE);
    EXPECT_EQ(position.enPassantSquare, NO_SQUARE);
    EXPECT_EQ(position.halfMoveClock, 3);
    EXPECT_EQ(position.hashValue, ~start.hashValue ^ zobristKeys[E3]);
    expectUnmakeRestores(&made);
}

TEST_F(PositionTest, CaptureOnH8DropsBlackShortCastling) {
    MadeMove made = makeOnFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", packMove(H1, H8, 0));
    EXPECT_EQ(made.context->position.castlingRights, CASTLE_WHITE_LONG | CASTLE_BLACK_LONG);
    EXPECT_EQ(made.context->position.halfMoveClock, 0);
    expectUnmakeRestores(&made);
}

TEST_F(PositionTest, CastlingResetsHalfMoveClockAndMovesRook) {
    MadeMove made = makeOnFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 7 1", packMove(E8, C8, 0));
    const Position& position = made.context->position;
    EXPECT_EQ(position.halfMoveClock, 0);
    EXPECT_EQ(position.piece[D8], BLACK_ROOK);
    EXPECT_EQ(position.piece[A8], NO_PIECE);
    EXPECT_EQ(position.kingSquare[BLACK], C8);
    EXPECT_EQ(position.castlingRights, CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG);
    expectUnmakeRestores(&made);
}

TEST_F(PositionTest, CastlingReportsAttackedStartOrCrossedSquare) {
    const MoveCase cases[] = {
        {"4k3/8/8/8/8/7b/8/4K2R w K - 0 1", packMove(E1, G1, 0), 1},  // bishop on f1
        {"4k3/8/8/8/8/8/7b/4K2R w K - 0 1", packMove(E1, G1, 0), 0},  // bishop on g1 only
        {"4r1k1/8/8/8/8/8/8/4K2R w K - 0 1", packMove(E1, G1, 0), 1}, // out of check
        {"r3k3/8/8/8/8/8/8/3RK3 b q - 0 1", packMove(E8, C8, 0), 1},  // rook on d8
        {"r3k3/8/8/8/8/8/8/1R2K3 b q - 0 1", packMove(E8, C8, 0), 0}, // b8 is not crossed
    };
    for (const auto& c : cases) {
        MadeMove made = makeOnFen(c.fen, c.move);
        EXPECT_EQ(made.result, c.expected) << c.fen;
        expectUnmakeRestores(&made);
    }
}

// A promotion field on a piece move is made and unmade as a plain move, even
// when the ply record holds stale data from earlier moves.
TEST_F(PositionTest, PromotionFieldOnPieceMoveIsPlainMove) {
    auto context = contextFromFen("3qk3/8/8/8/8/8/8/3QK3 w - - 0 1");
    std::memset(context->plies, 0x5a, sizeof(context->plies));
    PositionSnapshot before = takeSnapshot(context->position);
    makeMove(context.get(), packMove(D1, D8, QUEEN));
    EXPECT_EQ(context->position.piece[D8], WHITE_QUEEN);
    EXPECT_EQ(context->position.piece[D1], NO_PIECE);
    EXPECT_TRUE(isPositionConsistent(context->position));
    unmakeMove(context.get());
    EXPECT_TRUE(isSameAsSnapshot(context->position, before));
}

// A capture onto an en-passant square that a man occupies takes only that
// man, whether initializePosition dropped the square or not.
TEST_F(PositionTest, CaptureOntoOccupiedEnPassantSquareRemovesOneMan) {
    const char* fen = "rnbqkbnr/ppp1pppp/8/8/3pP3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1";
    for (bool forceSquare : {false, true}) {
        auto context = contextFromFen(fen);
        Position* position = &context->position;
        if (forceSquare) {
            position->enPassantSquare = E3;
            position->hashValue ^= zobristKeys[E3];
        }
        PositionSnapshot before = takeSnapshot(*position);
        makeMove(context.get(), packMove(D4, E3, 0));
        EXPECT_EQ(position->piece[E3], BLACK_PAWN);
        EXPECT_EQ(position->piece[E4], WHITE_PAWN);
        EXPECT_EQ(position->pieceCount[WHITE], 15);
        EXPECT_EQ(position->pawnCount[WHITE], 8);
        EXPECT_EQ(getMaterialCount(position, WHITE_KNIGHT), 1);
        if (!forceSquare) {
            EXPECT_TRUE(isPositionConsistent(*position));
        }
        unmakeMove(context.get());
        EXPECT_TRUE(isSameAsSnapshot(*position, before)) << "forced square " << forceSquare;
    }
}

// Makes every legal move found among all from/to/promotion combinations to
// the given depth, checking each position after make against a fresh
// initialisation and after unmake against its bytes before the move; the
// null move is made and unmade at every inner node too. Returns the number
// of leaf positions. Odd depths use makeMove, even ones savePlyState and the
// colour-fixed make.
uint64_t walkMoves(SearchContext* context, int32_t depth) {
    if (depth == 0) return 1;
    Position* position = &context->position;
    const PositionSnapshot before = takeSnapshot(*position);
    const int32_t promotions[] = {0, QUEEN, ROOK, BISHOP, KNIGHT};
    uint64_t leaves = 0;
    Bitboard men = position->piecesOfColor[position->activeColor];
    for (int32_t from = popHighestSquare(&men); from != NO_SQUARE; from = popHighestSquare(&men)) {
        for (int32_t to = 0; to < 64; to++) {
            for (int32_t promotion : promotions) {
                Move move = packMove(from, to, promotion);
                if (!isLegalMove(position, move)) continue;
                if (depth % 2) {
                    makeMove(context, move);
                } else {
                    savePlyState(context);
                    makeMoveForActiveColor(context, move);
                }
                ::testing::AssertionResult consistent = isPositionConsistent(*position);
                if (consistent) leaves += walkMoves(context, depth - 1);
                unmakeMove(context);
                if (!consistent || !isSameAsSnapshot(*position, before)) {
                    ADD_FAILURE() << consistent.message() << " after move " << from << "-" << to << "/"
                                  << promotion << "; " << isSameAsSnapshot(*position, before).message();
                    return leaves;
                }
                if (::testing::Test::HasFailure()) return leaves;
            }
        }
    }
    makeMove(context, packMove(A1, A1, 0));
    EXPECT_TRUE(isPositionConsistent(*position)) << "after the null move";
    unmakeMove(context);
    EXPECT_TRUE(isSameAsSnapshot(*position, before)) << "after the null move";
    return leaves;
}

TEST_F(PositionTest, MakeUnmakeWalk) {
    struct Case {
        const char* fen;
        int32_t depth;
        uint64_t leaves;   // 0: not compared
    };
    const Case cases[] = {
        {START_FEN, 3, 8902},
        {KIWIPETE_FEN, 2, 2039},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2, 264},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486},
        {MANY_QUEENS_FEN, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        auto context = contextFromFen(c.fen);
        uint64_t leaves = walkMoves(context.get(), c.depth);
        if (c.leaves != 0) {
            EXPECT_EQ(leaves, c.leaves);
        }
        EXPECT_EQ(context->ply, 0);
    }
}

// ---------------------------------------------------------------- attacks and legality

TEST_F(PositionTest, AttackersComeFromThePosition) {
    Position position = positionFromFen("4k3/8/8/8/8/5N2/8/R3K3 w - - 0 1");
    EXPECT_EQ(getAttackers(&position, E1, WHITE, position.allPieces), squareBit[A1] | squareBit[F3]);
    EXPECT_EQ(getAttackers(&position, A8, WHITE, position.allPieces), squareBit[A1]);
    // The knight is found although its square is missing from the occupancy.
    EXPECT_EQ(getAttackers(&position, E5, WHITE, position.allPieces & ~squareBit[F3]), squareBit[F3]);
    EXPECT_EQ(getAttackers(&position, D2, WHITE, position.allPieces), squareBit[E1] | squareBit[F3]);
    EXPECT_EQ(isNotInCheck(&position), 1);
    EXPECT_EQ(isPositionLegal(&position), 1);
}

TEST_F(PositionTest, PseudoLegalMoves) {
    const char* promotionFen = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";
    const char* castlingFen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* enPassantFen = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
    const MoveCase cases[] = {
        {START_FEN, packMove(E3, E4, 0), false},   // empty from-square
        {START_FEN, packMove(E7, E5, 0), false},   // enemy man
        {START_FEN, packMove(E2, E4, 0), true},
        {START_FEN, packMove(E2, E5, 0), false},
        {START_FEN, packMove(G1, F3, 0), true},
        {START_FEN, packMove(D1, D2, 0), false},   // own man on the target
        {START_FEN, packMoveWithValue(E2, E4, 0, -1234), true},
        {promotionFen, packMove(A7, A8, 0), false}, // promotion piece missing
        {promotionFen, packMove(A7, A8, QUEEN), true},
        {promotionFen, packMove(A7, A8, KNIGHT), true},
        {promotionFen, packMove(A7, A8, KING), false},
        {promotionFen, packMove(E1, E2, QUEEN), false},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", packMove(A2, A1, ROOK), true},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", packMove(A2, A1, 0), false},
        {castlingFen, packMove(E1, G1, 0), true},
        {castlingFen, packMove(E1, C1, 0), true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", packMove(E1, G1, 0), false},
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", packMove(E1, C1, 0), false},
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", packMove(E1, G1, 0), true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", packMove(E8, C8, 0), true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQ - 0 1", packMove(E8, G8, 0), false},
        {enPassantFen, packMove(E5, D6, 0), true},
        // The en-passant square blocks only pawns: a bishop passes over it.
        {"4kB2/8/8/3pP3/8/8/8/4K3 w - d6 0 1", packMove(F8, C5, 0), true},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", packMove(E5, D6, 0), false},
    };
    for (const auto& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(isPseudoLegalMove(&position, c.move), c.expected != 0)
            << c.fen << " move " << getFromSquare(c.move) << "-" << getToSquare(c.move);
    }
}

TEST_F(PositionTest, LegalMoves) {
    const MoveCase cases[] = {
        {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", packMove(E1, G1, 0), 0},  // out of check
        {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", packMove(E1, E2, 0), 1},
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", packMove(E1, G1, 0), 0},   // through f1
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", packMove(E1, C1, 0), 1},
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", packMove(E1, G1, 0), 0},  // into check
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", packMove(E1, C1, 0), 1},  // b1 may be attacked
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", packMove(E2, C3, 0), 0},   // pinned knight
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", packMove(E1, D1, 0), 1},
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", packMove(B5, C6, 0), 0},    // both pawns leave the rank
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", packMove(B5, B6, 0), 1},
        {START_FEN, packMove(E2, E5, 0), 0},
    };
    for (const auto& c : cases) {
        Position position = positionFromFen(c.fen);
        PositionSnapshot before = takeSnapshot(position);
        EXPECT_EQ(isLegalMove(&position, c.move), c.expected)
            << c.fen << " move " << getFromSquare(c.move) << "-" << getToSquare(c.move);
        EXPECT_TRUE(isSameAsSnapshot(position, before));
    }
}

TEST_F(PositionTest, PinnedPieces) {
    struct Case {
        const char* fen;
        Bitboard pinned;
    };
    const Case cases[] = {
        {"4k3/4r3/8/b7/8/8/3PN3/4K3 w - - 0 1", squareBit[D2] | squareBit[E2]},
        {"4k3/4r3/8/8/8/4P3/4N3/4K3 w - - 0 1", 0},   // two men between
        {"4k3/4r3/8/8/4b3/8/4N3/4K3 w - - 0 1", 0},   // own man between
        {"4k3/8/8/8/8/8/4N3/4K2r w - - 0 1", 0},      // nothing between
    };
    for (const auto& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(getPinnedPieces(&position, BLACK), c.pinned) << c.fen;
    }
}

TEST_F(PositionTest, PassedPawns) {
    struct Case {
        const char* fen;
        int32_t passed;
    };
    const Case cases[] = {
        {"4k3/3p4/8/4P3/8/8/8/4K3 w - - 0 1", 0},   // d7 guards the path
        {"4k3/4p3/8/4P3/8/8/8/4K3 w - - 0 1", 0},   // e7 blocks the file
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 1},    // d5 beside it
        {"4k3/8/8/4P3/3p4/8/8/4K3 w - - 0 1", 1},   // d4 behind it
    };
    for (const auto& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(isPassedPawn(&position, E5, WHITE), c.passed) << c.fen;
        EXPECT_EQ(isPawnPassedOnSquare(E5, E5, &position), c.passed) << c.fen;
    }
    Position position = positionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(isPawnPassedOnSquare(E1, E2, &position), 0);   // a king is no pawn
}

// ---------------------------------------------------------------- static exchange

TEST_F(PositionTest, StaticExchangeValues) {
    const MoveCase cases[] = {
        // Pawn takes a knight defended once by a pawn.
        {"4k3/8/8/3p4/4n3/3P4/8/4K3 w - - 0 1", packMove(D3, E4, 0), 240},
        // Queen takes a pawn defended by a pawn.
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", packMove(D1, D5, 0), -996},
        // Rook takes rook; the second white rook behind it is an x-ray.
        {"4r1k1/4r3/8/8/8/8/4R3/4R1K1 w - - 0 1", packMove(E2, E7, 0), 560},
        // Knight onto a square an enemy pawn attacks, and onto a quiet one.
        {"4k3/8/8/3p4/8/8/3N4/4K3 w - - 0 1", packMove(D2, E4, 0), -352},
        {"4k3/8/8/3p4/8/8/3N4/4K3 w - - 0 1", packMove(D2, F3, 0), 0},
        // King onto an attacked square, and onto a defended pawn.
        {"4k3/8/8/8/8/3p4/8/4K3 w - - 0 1", packMove(E1, E2, 0), -30000},
        {"4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1", packMove(E1, D2, 0), 112 - 30000},
        // En passant with no recapture, and with a rook behind the victim.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", packMove(E5, D6, 0), 112},
        {"4k3/8/8/3pP3/8/8/3r4/7K w - d6 0 1", packMove(E5, D6, 0), 0},
        // A promotion that the rook on a8 takes.
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", packMove(B7, B8, QUEEN), 996 - 1108},
        // A pawn that recaptures on the last rank does so as a queen.
        {"4k3/8/8/8/7K/8/1p6/2n4R w - - 0 1", packMove(H1, C1, 0), 352 - (560 + 1108 - 112)},
        // The queen does not recapture the rook, since the bishop would take it.
        {"3q2k1/8/8/3p4/8/5B2/8/3R3K w - - 0 1", packMove(D1, D5, 0), 112},
        // A king victim.
        {"5k2/8/8/8/8/8/8/4KR2 w - - 0 1", packMove(F1, F8, 0), 30000},
    };
    for (const auto& c : cases) {
        Position position = positionFromFen(c.fen);
        PositionSnapshot before = takeSnapshot(position);
        EXPECT_EQ(getStaticExchangeValue(&position, c.move), c.expected) << c.fen;
        EXPECT_TRUE(isSameAsSnapshot(position, before)) << c.fen;
    }
}

TEST_F(PositionTest, MoveWords) {
    Move move = packMoveWithValue(E7, E8, QUEEN, -28000);
    EXPECT_EQ(getFromSquare(move), E7);
    EXPECT_EQ(getToSquare(move), E8);
    EXPECT_EQ(getPromotionPiece(move), QUEEN);
    EXPECT_EQ(getMoveValue(move), -28000);
    setMoveValue(&move, 4000);
    EXPECT_EQ(getMoveValue(move), 4000);
    EXPECT_TRUE(isSameMove(move, packMove(E7, E8, QUEEN)));
    EXPECT_FALSE(isSameMove(move, packMove(E7, E8, ROOK)));
    EXPECT_EQ(packMoveFromTo(A1, B4), NO_MOVE);
    EXPECT_EQ(getOpponent(WHITE), BLACK);
}

} // namespace
