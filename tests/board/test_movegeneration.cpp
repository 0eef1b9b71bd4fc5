// Move generation and staged move lists.
//
// The perft walk drives the staged lists the search uses through the
// standard reference positions and, at every node, compares what each list
// hands out with a plain enumeration of the pseudo-legal moves
// (isPseudoLegalMove over every from, to and promotion), checks the legal
// moves against generateLegalMoves and the make/unmake invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/io.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "tests/board/position_checks.h"
#include "tests/support.h"

namespace {

// ---------------------------------------------------------------- helpers

typedef std::vector<Move> MoveVector;

std::string textOf(Move move) {
    char text[MOVE_TEXT_SIZE];
    return moveToCoordinateText(move, text);
}

std::string listText(const MoveVector& moves) {
    std::string text;
    for (Move move : moves) text += textOf(move) + " ";
    return text;
}

Move plain(Move move) { return move & 0xffffu; }

// The moves as sorted plain move words.
MoveVector plainSorted(const MoveVector& moves) {
    MoveVector result;
    for (Move move : moves) result.push_back(plain(move));
    std::sort(result.begin(), result.end());
    return result;
}

// Success when both lists hold the same moves, each once.
::testing::AssertionResult sameMoveSet(const MoveVector& expected, const MoveVector& actual,
                                       const Position* position, const char* what) {
    MoveVector e = plainSorted(expected), a = plainSorted(actual);
    if (e == a) return ::testing::AssertionSuccess();
    MoveVector missing, extra;
    std::set_difference(e.begin(), e.end(), a.begin(), a.end(), std::back_inserter(missing));
    std::set_difference(a.begin(), a.end(), e.begin(), e.end(), std::back_inserter(extra));
    return ::testing::AssertionFailure()
           << what << " in " << fenOf(position) << ": missing " << listText(missing)
           << "extra " << listText(extra);
}

// Every move the position allows apart from king safety.
MoveVector enumeratePseudoLegalMoves(const Position* position) {
    static const int32_t promotions[4] = {QUEEN, ROOK, BISHOP, KNIGHT};
    MoveVector moves;
    int32_t side = position->activeColor;
    Bitboard men = position->piecesOfColor[side];
    int32_t from;
    while ((from = popHighestSquare(&men)) != NO_SQUARE) {
        bool promoting = pieceType(position->piece[from]) == PAWN &&
                         (squareBit[from] & promotionRank[side]);
        for (int32_t to = 0; to < 64; to++) {
            if (squareBit[to] & position->piecesOfColor[side]) continue;
            if (promoting) {
                for (int32_t piece : promotions) {
                    Move move = packMove(from, to, piece);
                    if (isPseudoLegalMove(position, move)) moves.push_back(move);
                }
            } else if (isPseudoLegalMove(position, packMove(from, to, 0))) {
                moves.push_back(packMove(from, to, 0));
            }
        }
    }
    return moves;
}

MoveVector filterLegal(const Position* position, const MoveVector& moves) {
    MoveVector legal;
    for (Move move : moves) {
        if (isLegalMove(position, move)) legal.push_back(move);
    }
    return legal;
}

bool isCapture(const Position* position, Move move) {
    int32_t to = getToSquare(move);
    return position->piece[to] != NO_PIECE ||
           (pieceType(position->piece[getFromSquare(move)]) == PAWN &&
            to == position->enPassantSquare);
}

bool givesCheck(SearchContext* context, Move move) {
    makeMove(context, move);
    bool check = !isNotInCheck(&context->position);
    unmakeMove(context);
    return check;
}

// Hands out every move of a set-up list. Within one stage the values never
// rise, except among the deferred moves, which come in the order they were
// put aside.
MoveVector drainList(StagedMoveList* list) {
    MoveVector moves;
    int32_t stageIndex = -1;
    int32_t lastValue = 0;
    Move move;
    while ((move = getNextMove(list)) != NO_MOVE) {
        if (list->stageIndex == stageIndex &&
            moveStages[stageIndex] != STAGE_BAD_CAPTURES) {
            EXPECT_LE(getMoveValue(move), lastValue)
                << textOf(move) << " out of order in " << fenOf(list->position);
        }
        stageIndex = list->stageIndex;
        lastValue = getMoveValue(move);
        moves.push_back(move);
        if (moves.size() > 2 * MAX_MOVES) break;
    }
    EXPECT_EQ(getNextMove(list), NO_MOVE) << "an exhausted list stays exhausted";
    return moves;
}

MoveVector drainLegalMoves(SearchContext* context) {
    StagedMoveList legal;
    generateLegalMoves(context, &legal);
    MoveVector moves(legal.moves, legal.moves + legal.count);
    for (int32_t i = 1; i < legal.count; i++) {
        EXPECT_GE(getMoveValue(legal.moves[i - 1]), getMoveValue(legal.moves[i]))
            << "legal moves sorted in " << fenOf(&context->position);
    }
    return moves;
}

// Removes the repeats that a list is allowed to hand out and fails on any
// other repeat.
MoveVector withoutRepeats(const MoveVector& moves, const MoveVector& allowedRepeats,
                          const Position* position, const char* what) {
    MoveVector unique;
    for (Move move : moves) {
        bool seen = std::any_of(unique.begin(), unique.end(),
                                [&](Move m) { return isSameMove(m, move); });
        if (!seen) {
            unique.push_back(move);
            continue;
        }
        bool allowed = std::any_of(allowedRepeats.begin(), allowedRepeats.end(),
                                   [&](Move m) { return isSameMove(m, move); });
        EXPECT_TRUE(allowed) << what << " hands out " << textOf(move) << " twice in "
                             << fenOf(position);
    }
    return unique;
}

uint64_t mixBits(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// ---------------------------------------------------------------- perft walk

struct PerftCase {
    const char* name;
    const char* fen;
    uint64_t counts[5]; // nodes at depth 1, 2, ...
    int32_t depth;      // depth of the walk in the unit tests
};

void PrintTo(const PerftCase& c, std::ostream* os) { *os << c.name; }

// The deepest walks take a few seconds under the sanitizers; there the walk
// stops one ply earlier.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int32_t PERFT_DEPTH_REDUCTION = 1;
#else
constexpr int32_t PERFT_DEPTH_REDUCTION = 0;
#endif

const PerftCase perftCases[] = {
    {"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     {20, 400, 8902, 197281, 4865609}, 4},
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     {48, 2039, 97862, 4085603, 193690690}, 3},
    {"Position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
     {14, 191, 2812, 43238, 674624}, 4},
    {"Position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     {6, 264, 9467, 422333, 15833292}, 3},
    {"Position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
     {44, 1486, 62379, 2103487, 89941194}, 3},
    {"Position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     {46, 2079, 89890, 3894594, 164075551}, 3},
};

class PerftWalk {
public:
    PerftWalk(SearchContext* context) : context_(context) {
        history_.resize(HISTORY_TABLE_SIZE);
        // Counters of every size the search keeps, so that quiet moves are
        // really sorted.
        for (int32_t i = 0; i < HISTORY_TABLE_SIZE; i++) {
            history_[i] = (uint16_t)(mixBits((uint64_t)i) % 16000);
        }
        context_->historyTables[0] = history_.data();
    }

    // Nodes at the given depth below the current position.
    uint64_t count(int32_t depth) {
        if (failed_) return 0;
        Position* position = &context_->position;
        bool inCheck = !isNotInCheck(position);
        MoveVector pseudoLegal = enumeratePseudoLegalMoves(position);
        MoveVector legal = filterLegal(position, pseudoLegal);
        check(sameMoveSet(legal, drainLegalMoves(context_), position, "generateLegalMoves"));
        if (!inCheck) checkForcingLists(pseudoLegal);

        Move hashMove = chooseHashMove(pseudoLegal);
        setKillers(pseudoLegal);
        StagedMoveList list;
        initSearchMoveList(&list, position, &context_->plies[context_->ply],
                           context_->historyTables[0], hashMove, inCheck);
        MoveVector handedOut = drainList(&list);
        if (hashMove != NO_MOVE && !inCheck) {
            check(!handedOut.empty() && isSameMove(handedOut[0], hashMove),
                  "the hash move comes first");
        }
        MoveVector repeats;
        // An under-promotion as hash move comes again with the deferred
        // moves: the generators leave the hash move out of the main array only.
        if (!inCheck && getPromotionPiece(hashMove) != 0 && getPromotionPiece(hashMove) != QUEEN) {
            repeats.push_back(hashMove);
        }
        MoveVector moves = withoutRepeats(handedOut, repeats, position, "the search list");
        if (inCheck) {
            check(std::all_of(moves.begin(), moves.end(),
                              [&](Move m) { return isPseudoLegalMove(position, m); }),
                  "evasions are pseudo-legal");
            check(sameMoveSet(legal, filterLegal(position, moves), position, "legal evasions"));
            if (hashMove != NO_MOVE && moves.size() >= 2 &&
                std::any_of(moves.begin(), moves.end(),
                            [&](Move m) { return isSameMove(m, hashMove); })) {
                check(isSameMove(moves[0], hashMove), "the hash move is the first evasion");
            }
        } else {
            check(sameMoveSet(pseudoLegal, moves, position, "the search list"));
        }

        uint64_t nodes = 0;
        for (Move move : moves) {
            if (failed_) break;
            PositionSnapshot before = takeSnapshot(*position);
            int32_t castlingAttacked = makeMove(context_, move);
            check(isPositionConsistent(context_->position));
            if (castlingAttacked == 0 && isPositionLegal(position)) {
                nodes += depth > 1 ? count(depth - 1) : 1;
            }
            unmakeMove(context_);
            check(isSameAsSnapshot(*position, before));
        }
        return nodes;
    }

    bool failed() const { return failed_; }

private:
    void check(::testing::AssertionResult result) {
        if (!result) {
            ADD_FAILURE() << result.message();
            failed_ = true;
        }
    }

    void check(bool ok, const char* what) {
        if (!ok) {
            ADD_FAILURE() << what << " in " << fenOf(&context_->position);
            failed_ = true;
        }
    }

    // NO_MOVE or one of the pseudo-legal moves, varying from node to node.
    Move chooseHashMove(const MoveVector& pseudoLegal) {
        uint64_t pick = mixBits(context_->position.hashValue) % (pseudoLegal.size() + 2);
        return pick < pseudoLegal.size() ? pseudoLegal[pick] : NO_MOVE;
    }

    // Killers as the search records them (quiet moves with the mover's code
    // in the value bits), some of them stale: another man, or a move that
    // does not fit at all.
    void setKillers(const MoveVector& pseudoLegal) {
        const Position* position = &context_->position;
        MoveVector quiet;
        for (Move move : pseudoLegal) {
            if (!isCapture(position, move) && getPromotionPiece(move) == 0) quiet.push_back(move);
        }
        PlyRecord* record = &context_->plies[context_->ply];
        uint64_t bits = mixBits(position->hashValue ^ 0x5bd1e995ULL);
        for (int32_t i = 0; i < 4; i++, bits >>= 8) {
            Move killer = NO_MOVE;
            uint32_t pick = (uint32_t)(bits & 0xff);
            if (!quiet.empty() && pick < 200) {
                Move move = quiet[pick % quiet.size()];
                int32_t code = position->piece[getFromSquare(move)];
                killer = packMoveWithValue(getFromSquare(move), getToSquare(move), 0,
                                           pick < 170 ? code : code ^ 1);
            } else if (pick < 230) {
                killer = packMoveWithValue(pick % 64, (pick * 7) % 64, 0, KNIGHT);
            }
            record->killerMoves[i] = killer;
        }
        // The search keeps the killers of one ply distinct.
        if (isSameMove(record->killerMoves[0], record->killerMoves[1])) {
            record->killerMoves[1] = NO_MOVE;
        }
        if (isSameMove(record->killerMoves[2], record->killerMoves[3])) {
            record->killerMoves[3] = NO_MOVE;
        }
    }

    // The quiescence and check lists against what their stages promise:
    // captures and queen promotions that do not lose material, quiet checks
    // that do not lose material, and checking moves of the pieces and the
    // pawn pushes.
    void checkForcingLists(const MoveVector& pseudoLegal) {
        Position* position = &context_->position;
        MoveVector captures, quietChecks, checks;
        for (Move move : pseudoLegal) {
            int32_t from = getFromSquare(move), to = getToSquare(move);
            int32_t promotion = getPromotionPiece(move);
            bool capture = isCapture(position, move);
            bool pawn = pieceType(position->piece[from]) == PAWN;
            bool check = givesCheck(context_, move);
            if ((capture && promotion == 0) || promotion == QUEEN) {
                bool losing = pieceValue[position->piece[from]] > pieceValue[position->piece[to]] &&
                              getStaticExchangeValue(position, move) < 0;
                if (!losing) captures.push_back(move);
            }
            if (check && !capture && promotion == 0 &&
                getStaticExchangeValue(position, move) >= 0) {
                quietChecks.push_back(move);
            }
            if (check && !(pawn && (capture || promotion != 0))) checks.push_back(move);
        }
        PlyRecord* record = &context_->plies[context_->ply];
        uint16_t* history = context_->historyTables[0];
        StagedMoveList list;

        initQuiescenceMoveList(&list, position, record, history, -1, false);
        MoveVector moves = withoutRepeats(drainList(&list), {}, position, "the quiescence list");
        check(sameMoveSet(captures, moves, position, "the quiescence list"));

        initQuiescenceMoveList(&list, position, record, history, 0, false);
        moves = withoutRepeats(drainList(&list), {}, position, "the quiescence check list");
        MoveVector expected = captures;
        expected.insert(expected.end(), quietChecks.begin(), quietChecks.end());
        check(sameMoveSet(expected, moves, position, "the quiescence check list"));

        // Checking captures come from both of its stages.
        initCheckMoveList(&list, position, history);
        moves = withoutRepeats(drainList(&list), checks, position, "the check list");
        expected = captures;
        for (Move move : checks) {
            if (std::find(captures.begin(), captures.end(), move) == captures.end()) {
                expected.push_back(move);
            }
        }
        check(sameMoveSet(expected, moves, position, "the check list"));
    }

    SearchContext* context_;
    std::vector<uint16_t> history_;
    bool failed_ = false;
};

class PerftTest : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftTest, StagedListsReachTheReferenceCounts) {
    const PerftCase& c = GetParam();
    std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
    PerftWalk walk(context.get());
    int32_t depth = c.depth - PERFT_DEPTH_REDUCTION;
    EXPECT_EQ(walk.count(depth), c.counts[depth - 1]) << c.fen << " depth " << depth;
    EXPECT_FALSE(walk.failed());
}

INSTANTIATE_TEST_SUITE_P(ReferencePositions, PerftTest, ::testing::ValuesIn(perftCases),
                         [](const ::testing::TestParamInfo<PerftCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- tables and ordering values

// Moves as text with their values: "e2e4:-24000 g1f3:-24000".
std::string valuedText(const Move* moves, int32_t count) {
    std::string text;
    for (int32_t i = 0; i < count; i++) {
        char buffer[MOVE_TEXT_SIZE];
        if (!text.empty()) text += " ";
        text += std::string(moveToText(moves[i], buffer)) + ":" +
                std::to_string(getMoveValue(moves[i]));
    }
    return text;
}

std::string valuedText(const MoveVector& moves) {
    return valuedText(moves.data(), (int32_t)moves.size());
}

// The same without values.
std::string plainText(const MoveVector& moves) {
    std::string text;
    for (Move move : moves) {
        char buffer[MOVE_TEXT_SIZE];
        if (!text.empty()) text += " ";
        text += moveToText(move, buffer);
    }
    return text;
}

Move uciMove(const char* text) {
    Move move = packMove(makeSquare(text[0] - 'a', text[1] - '1'),
                         makeSquare(text[2] - 'a', text[3] - '1'), 0);
    switch (text[4]) {
    case 'q': return move | ((Move)QUEEN << 12);
    case 'r': return move | ((Move)ROOK << 12);
    case 'b': return move | ((Move)BISHOP << 12);
    case 'n': return move | ((Move)KNIGHT << 12);
    default: return move;
    }
}

// A list on the context's root position, with its stage fields cleared.
StagedMoveList rootList(SearchContext* context, uint16_t* history, Move hashMove) {
    StagedMoveList list;
    memset(&list, 0, sizeof list);
    initSearchMoveList(&list, &context->position, &context->plies[0], history, hashMove, false);
    return list;
}

TEST(Movegeneration, OrderingTables) {
    ensureModulesInitialized();
    const int32_t stages[MOVE_STAGE_COUNT] = {0, 2, 4, 5, 6, 1, 0, 7, 1, 0, 2, 9, 1, 0,
                                              3, 1, 0, 2, 4, 8, 10, 6, 1, 0, 2, 8, 1};
    for (int32_t i = 0; i < MOVE_STAGE_COUNT; i++) EXPECT_EQ(moveStages[i], stages[i]) << i;
    const int32_t starts[] = {STAGES_SEARCH, STAGES_EVASIONS, STAGES_QUIESCENCE_CHECKS,
                              STAGES_QUIESCENCE, STAGES_FORCING, STAGES_CHECKS};
    const int32_t startValues[] = {0, 6, 9, 13, 16, 23};
    for (int32_t i = 0; i < 6; i++) EXPECT_EQ(starts[i], startValues[i]);

    struct Row {
        int32_t type;
        int32_t victimRank;
        int32_t sortBase;
    };
    const Row rows[] = {{NO_PIECE, 0, 0},      {PAWN, 1, 0},          {KNIGHT, 2, -27998},
                        {BISHOP, 3, -27997},   {ROOK, 4, -27996},     {QUEEN, 5, 4000},
                        {KING, 6, 0}};
    for (const Row& row : rows) {
        for (int32_t color = WHITE; color <= BLACK; color++) {
            int32_t code = row.type == NO_PIECE ? NO_PIECE : row.type | color;
            EXPECT_EQ(captureVictimRank[code], row.victimRank) << code;
            EXPECT_EQ(captureSortBase[code], row.sortBase) << code;
        }
    }
}

TEST(Movegeneration, HistoryIndex) {
    struct Case {
        const char* fen;
        const char* move;
        int32_t index;
    };
    const Case cases[] = {
        // to + piece block + min(white pieces, 7) * 64 + min(black pieces, 7) * 512
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", 21 + 16384 + 448 + 3584},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 28 + 20480 + 448 + 3584},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "g8f6", 45 + 40960 + 448 + 3584},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "h1h5", 39 + 8192 + 64},
        {"4k3/q7/8/8/8/8/8/4K3 b - - 0 1", "e8d8", 59 + 24576 + 512},
        {"4k3/q7/8/8/8/8/8/4K3 b - - 0 1", "a7b6", 41 + 28672 + 512},
        {"4k3/8/8/8/8/8/8/4K1B1 w - - 0 1", "g1h2", 15 + 12288 + 64},
        {"4k3/8/8/8/8/8/NNNNNNNN/NN2K3 w - - 0 1", "a1b3", 17 + 16384 + 7 * 64},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        EXPECT_EQ(getHistoryIndex(uciMove(c.move), &context->position), c.index) << c.fen;
    }
}

TEST(Movegeneration, HistoryScoreReadsZeroWithoutTable) {
    std::unique_ptr<SearchContext> context =
        contextFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    Move move = uciMove("g1f3");
    history[getHistoryIndex(move, &context->position)] = 100;
    StagedMoveList list = rootList(context.get(), history.data(), NO_MOVE);
    EXPECT_EQ(getHistoryScore(&context->position, &list, move), -23900);
    list.historyTable = nullptr;
    EXPECT_EQ(getHistoryScore(&context->position, &list, move), -24000);
}

TEST(Movegeneration, InsertKeepsDescendingValuesAndGenerationOrder) {
    ensureModulesInitialized();
    StagedMoveList list;
    memset(&list, 0, sizeof list);
    const int32_t values[] = {5, -1, 5, 29, -24000, 5, 29};
    for (int32_t i = 0; i < 7; i++) insertMoveSorted(&list, packMoveWithValue(i, i + 8, 0, values[i]));
    EXPECT_EQ(valuedText(list.moves, list.count),
              "d1d2:29 g1g2:29 a1a2:5 c1c2:5 f1f2:5 b1b2:-1 e1e2:-24000");
    removeMoveFromList(&list, packMoveWithValue(C1, C2, 0, 77)); // value bits ignored
    removeMoveFromList(&list, packMove(H1, H2, 0));               // not in the list
    EXPECT_EQ(valuedText(list.moves, list.count), "d1d2:29 g1g2:29 a1a2:5 f1f2:5 b1b2:-1 e1e2:-24000");
    EXPECT_EQ(listContainsMove(&list, packMoveWithValue(B1, B2, 0, 1234)), 1);
    EXPECT_EQ(listContainsMove(&list, packMove(C1, C2, 0)), 0);

    // A full list takes no more moves.
    list.count = 0;
    for (int32_t i = 0; i < MAX_MOVES + 20; i++) insertMoveSorted(&list, packMoveWithValue(0, 8, 0, i));
    EXPECT_EQ(list.count, MAX_MOVES);
}

TEST(Movegeneration, SortIsStableAndDescending) {
    ensureModulesInitialized();
    StagedMoveList list;
    memset(&list, 0, sizeof list);
    const int32_t values[] = {-3, 7, -3, 32000, 7, -28000, -3};
    for (int32_t i = 0; i < 7; i++) list.moves[list.count++] = packMoveWithValue(i, i + 8, 0, values[i]);
    EXPECT_LT(compareMoveValues(list.moves[3], list.moves[0]), 0);
    EXPECT_EQ(compareMoveValues(list.moves[0], list.moves[2]), 0);
    sortMoveList(&list);
    EXPECT_EQ(valuedText(list.moves, list.count),
              "d1d2:32000 b1b2:7 e1e2:7 a1a2:-3 c1c2:-3 g1g2:-3 f1f2:-28000");
}

// generateCaptures with generateQuietMoves after it, in the root position
// of the text, without history unless the case gives counters.
struct GeneratorCase {
    const char* fen;
    const char* captures;   // moves after generateCaptures
    const char* deferred;   // deferredMoves after generateCaptures
    int32_t attackSets;     // records after generateCaptures
    const char* quiet;      // moves after generateQuietMoves
};

TEST(Movegeneration, CapturesAndQuietMovesWithTheirValues) {
    const GeneratorCase cases[] = {
        // No capture; 7 pieces and the king; the 20 opening moves by record
        // (pieces highest first, king, pawns), each man's targets by quarters.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "", 8,
         "g1h3:-24000 g1f3:-24000 b1c3:-24000 b1a3:-24000 h2h4:-24000 h2h3:-24000 "
         "g2g4:-24000 g2g3:-24000 f2f4:-24000 f2f3:-24000 e2e4:-24000 e2e3:-24000 "
         "d2d4:-24000 d2d3:-24000 c2c4:-24000 c2c3:-24000 b2b4:-24000 b2b3:-24000 "
         "a2a4:-24000 a2a3:-24000"},
        // Pawn takes queen 29, queen takes pawn 1, en passant -1.
        {"7k/p7/5q2/3pP3/Q7/8/8/4K3 w - d6 0 1", "e5f6:29 a4a7:1 e5d6:-1", "", 2, nullptr},
        // A pawn on the seventh rank with a free square ahead and a capture:
        // queen promotions in moves, under-promotions deferred.
        {"r6k/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q:4024 b7b8q:4000",
         "b7b8r:-27996 b7b8b:-27997 b7b8n:-27998 b7a8r:-27972 b7a8b:-27973 b7a8n:-27974", 1,
         nullptr},
        // The quiet targets of one man go by quarters of the board, each
        // from its highest square down.
        {"4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", "", "", 2,
         "d4e2:-24000 d4c2:-24000 d4f3:-24000 d4b3:-24000 d4e6:-24000 d4c6:-24000 "
         "d4f5:-24000 d4b5:-24000 e1f2:-24000 e1e2:-24000 e1d2:-24000 e1f1:-24000 e1d1:-24000"},
        // Castling comes with the quiet king moves; the rook on a1 keeps all
        // its targets without a hash move.
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "", "", 2,
         "a1a2:-24000 a1d1:-24000 a1c1:-24000 a1b1:-24000 a1a4:-24000 a1a3:-24000 "
         "a1a6:-24000 a1a5:-24000 a1a8:-24000 a1a7:-24000 e1f2:-24000 e1e2:-24000 "
         "e1d2:-24000 e1f1:-24000 e1d1:-24000 e1c1:-24000"},
    };
    for (const GeneratorCase& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        StagedMoveList list = rootList(context.get(), nullptr, NO_MOVE);
        generateCaptures(&list);
        EXPECT_EQ(valuedText(list.moves, list.count), c.captures) << c.fen;
        EXPECT_EQ(valuedText(list.deferredMoves, list.deferredCount), c.deferred) << c.fen;
        EXPECT_EQ(list.attackSetCount, c.attackSets) << c.fen;
        if (c.quiet != nullptr) {
            generateQuietMoves(&list);
            EXPECT_EQ(valuedText(list.moves, list.count), c.quiet) << c.fen;
        }
    }
}

TEST(Movegeneration, QuietMovesFollowTheHistory) {
    std::unique_ptr<SearchContext> context =
        contextFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    history[getHistoryIndex(uciMove("d2d4"), &context->position)] = 500;
    history[getHistoryIndex(uciMove("e2e4"), &context->position)] = 500;
    history[getHistoryIndex(uciMove("g1f3"), &context->position)] = 100;
    StagedMoveList list = rootList(context.get(), history.data(), NO_MOVE);
    generateCaptures(&list);
    generateQuietMoves(&list);
    ASSERT_EQ(list.count, 20);
    EXPECT_EQ(valuedText(list.moves, 4), "e2e4:-23500 d2d4:-23500 g1f3:-23900 g1h3:-24000");
}

// The quiet and check stages hand out their moves in the order of a stable
// sort by value of the order of generation (which a list without history,
// where all values are equal, shows), whatever the counters: zero, equal,
// or so large that the value reads as negative.
TEST(Movegeneration, QuietAndCheckStagesSortTheGenerationOrderStably) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "3k4/8/2n5/8/4N3/1q6/3PR3/R3K2B w Q - 0 1",
    };
    const uint16_t counters[] = {0, 300, 0, 60000, 300, 0, 16384, 1, 0, 0};
    // 0: quiet moves; 1: quiet checks; 2: checks with captures.
    auto runStage = [](SearchContext* context, uint16_t* history, int32_t stage) {
        StagedMoveList list = rootList(context, history, NO_MOVE);
        generateCaptures(&list);
        if (stage == 0) {
            generateQuietMoves(&list);
        } else {
            generateChecks(&list, stage == 2);
        }
        return MoveVector(list.moves, list.moves + list.count);
    };
    for (const char* fen : fens) {
        std::unique_ptr<SearchContext> context = contextFromFen(fen);
        for (int32_t stage = 0; stage < 3; stage++) {
            MoveVector generated = runStage(context.get(), nullptr, stage);
            std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
            for (size_t i = 0; i < generated.size(); i++) {
                history[getHistoryIndex(generated[i], &context->position)] =
                    counters[i % (sizeof counters / sizeof counters[0])];
            }
            MoveVector expected;
            for (Move move : generated) {
                int32_t counter = history[getHistoryIndex(move, &context->position)];
                expected.push_back(packMoveWithValue(getFromSquare(move), getToSquare(move),
                                                     getPromotionPiece(move), counter - 24000));
            }
            std::stable_sort(expected.begin(), expected.end(), [](Move a, Move b) {
                return getMoveValue(a) > getMoveValue(b);
            });
            EXPECT_EQ(valuedText(runStage(context.get(), history.data(), stage)),
                      valuedText(expected))
                << fen << " stage " << stage;
        }
    }
}

TEST(Movegeneration, HashMoveIsLeftOut) {
    struct Case {
        const char* fen;
        const char* hashMove;
        const char* captures;
        const char* quiet;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", "",
         "g1h3 b1c3 b1a3 h2h4 h2h3 g2g4 g2g3 f2f4 f2f3 e2e4 e2e3 d2d4 d2d3 c2c4 c2c3 b2b4 "
         "b2b3 a2a4 a2a3"},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "",
         "a1a2 a1d1 a1c1 a1b1 a1a4 a1a3 a1a6 a1a5 a1a8 a1a7 e1f2 e1e2 e1d2 e1f1 e1d1"},
        {"7k/p7/5q2/3pP3/Q7/8/8/4K3 w - d6 0 1", "e5d6", "e5f6 a4a7", nullptr},
        // A queen promotion as hash move leaves the promotions to the
        // deferred list; an under-promotion stays there (and comes again).
        {"r6k/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", "b7b8q", nullptr},
        {"r6k/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8n", "b7a8q b7b8q", nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        StagedMoveList list = rootList(context.get(), nullptr, uciMove(c.hashMove));
        generateCaptures(&list);
        EXPECT_EQ(plainText(MoveVector(list.moves, list.moves + list.count)), c.captures) << c.fen;
        if (c.quiet != nullptr) {
            generateQuietMoves(&list);
            EXPECT_EQ(plainText(MoveVector(list.moves, list.moves + list.count)), c.quiet)
                << c.fen;
        }
    }
}

TEST(Movegeneration, Evasions) {
    struct Case {
        const char* fen;
        const char* hashMove; // nullptr: none
        const char* evasions;
    };
    const Case cases[] = {
        // Double check: king moves only, also when another man could take a
        // checker; the king may not step back along the rook's line (e1).
        {"4r2k/8/8/8/5n2/8/4K3/1B6 w - - 0 1", nullptr,
         "e2f3:-24000 e2f2:-24000 e2d2:-24000 e2f1:-24000 e2d1:-24000"},
        // One slider: king moves, the capture of the checker (losing:
        // -28000), interpositions: safe ones by history, lost ones below
        // -28000.
        {"k3r3/2n5/8/3p3Q/8/2N5/8/4K3 w - - 0 1", nullptr,
         "e1f2:-24000 e1d2:-24000 e1f1:-24000 e1d1:-24000 c3e2:-24000 h5e8:-27981 "
         "c3e4:-28002 h5e5:-28005 h5e2:-28005"},
        // The hash move comes first.
        {"k3r3/2n5/8/3p3Q/8/2N5/8/4K3 w - - 0 1", "c3e4",
         "c3e4:32000 e1f2:-24000 e1d2:-24000 e1f1:-24000 e1d1:-24000 c3e2:-24000 h5e8:-27981 "
         "h5e5:-28005 h5e2:-28005"},
        // A pawn gives check: en passant takes it, valued as a pawn.
        {"8/8/8/3pP3/4K3/8/8/7k w - d6 0 1", nullptr,
         "e5d6:112 e4d5:0 e4f5:-24000 e4f4:-24000 e4d4:-24000 e4f3:-24000 e4e3:-24000 "
         "e4d3:-24000"},
        // Promotions that take the checker or step in between.
        {"r6K/1PP5/8/8/8/8/8/k7 w - - 0 1", nullptr,
         "b7a8q:4024 c7c8q:4000 b7b8q:4000 h8h7:-24000 h8g7:-24000 b7a8r:-27972 b7a8b:-27973 "
         "b7a8n:-27974 c7c8r:-27996 b7b8r:-27996 c7c8b:-27997 b7b8b:-27997 c7c8n:-27998 "
         "b7b8n:-27998"},
        // A queen promotion that is lost: 4000 - 32000.
        {"r6K/2P5/8/8/8/8/8/k7 w - - 0 1", nullptr,
         "h8h7:-24000 h8g7:-24000 c7c8r:-27996 c7c8b:-27997 c7c8n:-27998 c7c8q:-28000"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        Move hashMove = c.hashMove ? uciMove(c.hashMove) : NO_MOVE;
        StagedMoveList list;
        memset(&list, 0, sizeof list);
        initSearchMoveList(&list, &context->position, &context->plies[0], nullptr, hashMove,
                           true);
        generateEvasions(&list);
        EXPECT_EQ(valuedText(list.moves, list.count), c.evasions) << c.fen;
        // The staged list hands out the same.
        initSearchMoveList(&list, &context->position, &context->plies[0], nullptr, hashMove,
                           true);
        EXPECT_EQ(valuedText(drainList(&list)), c.evasions) << c.fen;
    }
}

TEST(Movegeneration, Checks) {
    struct Case {
        const char* fen;
        bool includeCaptures;
        const char* checks;
    };
    const Case cases[] = {
        // Castling gives check with the rook on its new square.
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", false, "h1h8 h1f1 e1g1"},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", false, "a1a8 a1d1 e1c1"},
        // Discovered checks: every knight move, both pawn pushes; a pawn
        // that stays on the line discovers nothing.
        {"4k3/8/8/8/4N3/8/4R3/4K3 w - - 0 1", false,
         "e4f6 e4d6 e4g5 e4c5 e4g3 e4c3 e4f2 e4d2"},
        {"8/7k/8/8/8/8/2P5/1B2K3 w - - 0 1", false, "c2c4 c2c3"},
        {"4k3/8/8/8/8/8/4P3/4RK2 w - - 0 1", false, ""},
        {"8/8/8/3k4/8/4P3/8/4K3 w - - 0 1", false, "e3e4"},
        // Captures that give check only when asked for.
        {"4k3/8/8/8/8/8/4n3/4RK2 w - - 0 1", true, "e1e2"},
        {"4k3/8/8/8/8/8/4n3/4RK2 w - - 0 1", false, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        StagedMoveList list = rootList(context.get(), nullptr, NO_MOVE);
        generateCaptures(&list);
        generateChecks(&list, c.includeCaptures);
        EXPECT_EQ(plainText(MoveVector(list.moves, list.moves + list.count)), c.checks) << c.fen;
    }
}

TEST(Movegeneration, SeventhRankPawnPushes) {
    struct Case {
        const char* fen;
        const char* hashMove;
        const char* pushes;
    };
    const Case cases[] = {
        {"4k3/2n5/P1P4P/8/8/8/8/4K3 w - - 0 1", nullptr, "h6h7 a6a7"},
        {"4k3/2n5/P1P4P/8/8/8/8/4K3 w - - 0 1", "a6a7", "h6h7"},
        {"4k3/8/8/8/8/p6p/8/4K3 b - - 0 1", nullptr, "h3h2 a3a2"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        StagedMoveList list =
            rootList(context.get(), nullptr, c.hashMove ? uciMove(c.hashMove) : NO_MOVE);
        generateSeventhRankPawnPushes(&list);
        EXPECT_EQ(plainText(MoveVector(list.moves, list.moves + list.count)), c.pushes) << c.fen;
    }
}

TEST(Movegeneration, PiecesReachingSquare) {
    struct Case {
        const char* fen;
        int32_t square;
        int32_t color;
        Bitboard men;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", E4, WHITE, 1ULL << E2},     // double step
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", E3, WHITE, 1ULL << E2},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", E4, WHITE, 0},           // blocked
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", E5, BLACK, 1ULL << E7},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", E6, BLACK, 1ULL << E7},
        {"4k3/8/8/8/1B6/8/3N4/R3K3 w - - 0 1", B3, WHITE, 1ULL << D2},
        {"4k3/8/8/8/1B6/8/3N4/R3K3 w - - 0 1", C3, WHITE, 1ULL << B4},
        {"4k3/8/8/8/1B6/8/3N4/R3K3 w - - 0 1", A4, WHITE, 1ULL << A1},
        {"4k3/8/8/8/1B6/8/3N4/R3K3 w - - 0 1", F2, WHITE, 1ULL << E1},
        {"4k3/8/8/8/1B6/8/3N4/R3K3 w - - 0 1", B1, WHITE, (1ULL << A1) | (1ULL << D2)},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", D4, WHITE, 1ULL << A1},
        {"4k2q/8/8/8/8/8/8/4K3 b - - 0 1", H1, BLACK, 1ULL << H8},
        {"4k2q/8/8/8/8/8/8/4K3 b - - 0 1", G8, BLACK, 1ULL << H8},
        {"4k2q/8/8/8/8/8/8/4K3 b - - 0 1", F8, BLACK, (1ULL << E8) | (1ULL << H8)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        EXPECT_EQ(getPiecesReachingSquare(&context->position, c.square, c.color), c.men)
            << c.fen << " square " << c.square;
    }
}

// ---------------------------------------------------------------- staged lists

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(StagedMoveList, KillerStage) {
    struct Killer {
        const char* move; // nullptr: NO_MOVE
        int32_t pieceCode;
    };
    struct Case {
        const char* fen;
        Killer killers[4];
        const char* hashMove;
        const char* killerStage; // what the killer stage hands out
        int32_t total;           // moves handed out by the whole list
    };
    const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const char* const enPassant = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
    const Case cases[] = {
        // Killer [0] fits: [2] and [3] are not tried.
        {START_FEN,
         {{"g1f3", WHITE_KNIGHT}, {"b1c3", WHITE_KNIGHT}, {"e2e4", WHITE_PAWN}, {"d2d4", WHITE_PAWN}},
         nullptr, "g1f3:4 b1c3:3", 20},
        // Another man on the from-square than the killer recorded.
        {START_FEN,
         {{"g1f3", WHITE_BISHOP}, {"b1c3", WHITE_KNIGHT}, {"e2e4", WHITE_PAWN}, {nullptr, 0}},
         nullptr, "b1c3:3", 20},
        // Neither [0] nor [1] fits: the killers of two plies earlier.
        {START_FEN,
         {{"g1f3", WHITE_BISHOP}, {nullptr, 0}, {"e2e4", WHITE_PAWN}, {"d2d4", WHITE_PAWN}},
         nullptr, "e2e4:2 d2d4:1", 20},
        // The hash move is no killer; it comes first and only once.
        {START_FEN,
         {{"g1f3", WHITE_KNIGHT}, {nullptr, 0}, {"e2e4", WHITE_PAWN}, {nullptr, 0}},
         "g1f3", "e2e4:2", 20},
        // A move that does not fit the position.
        {START_FEN,
         {{"e2e5", WHITE_PAWN}, {nullptr, 0}, {"g1f3", WHITE_KNIGHT}, {nullptr, 0}},
         nullptr, "g1f3:2", 20},
        // A capture is no killer.
        {kiwipete,
         {{"e5f7", WHITE_KNIGHT}, {"e5d3", WHITE_KNIGHT}, {nullptr, 0}, {nullptr, 0}},
         nullptr, "e5d3:3", 48},
        // Nor is a pawn moving to the en-passant square.
        {enPassant,
         {{"e5f6", WHITE_PAWN}, {"e5e6", WHITE_PAWN}, {nullptr, 0}, {nullptr, 0}},
         nullptr, "e5e6:3", 31},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        for (int32_t i = 0; i < 4; i++) {
            const Killer& k = c.killers[i];
            context->plies[0].killerMoves[i] =
                k.move ? (uciMove(k.move) | ((Move)k.pieceCode << 16)) : NO_MOVE;
        }
        Move hashMove = c.hashMove ? uciMove(c.hashMove) : NO_MOVE;
        StagedMoveList list = rootList(context.get(), nullptr, hashMove);
        MoveVector all, killers;
        Move move;
        while ((move = getNextMove(&list)) != NO_MOVE) {
            all.push_back(move);
            if (moveStages[list.stageIndex] == STAGE_KILLERS) killers.push_back(move);
        }
        EXPECT_EQ(valuedText(killers), c.killerStage) << c.fen;
        EXPECT_EQ((int32_t)withoutRepeats(all, {}, &context->position, "the list").size(), c.total)
            << c.fen;
        EXPECT_EQ((int32_t)all.size(), c.total) << c.fen;
        if (hashMove != NO_MOVE) {
            EXPECT_TRUE(isSameMove(all[0], hashMove)) << c.fen;
        }
    }
}

TEST(StagedMoveList, StageOrder) {
    struct Case {
        const char* fen;
        const char* first; // the first moves handed out
        const char* last;  // the last moves handed out
    };
    const Case cases[] = {
        // A pawn takes a queen among the first captures, without an exchange
        // test; a queen that takes a defended pawn comes after every quiet move.
        {"4k3/8/2p5/1p1q4/Q3P3/8/8/4K3 w - - 0 1", "e4d5:29", "a4b5:1"},
        // Under-promotions after the quiet moves, before the losing captures.
        {"4k3/1P6/2p5/1p6/Q7/8/8/4K3 w - - 0 1", "b7b8q:4000",
         "b7b8r:-27996 b7b8b:-27997 b7b8n:-27998 a4b5:1"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        StagedMoveList list = rootList(context.get(), nullptr, NO_MOVE);
        MoveVector moves = drainList(&list);
        std::string text = valuedText(moves);
        std::string first = c.first, last = c.last;
        EXPECT_EQ(text.substr(0, first.size()), first) << c.fen << ": " << text;
        ASSERT_GE(text.size(), last.size());
        EXPECT_EQ(text.substr(text.size() - last.size()), last) << c.fen << ": " << text;
        EXPECT_TRUE(sameMoveSet(enumeratePseudoLegalMoves(&context->position), moves,
                                &context->position, "the search list"));
    }
}

TEST(StagedMoveList, QuiescenceAndCheckLists) {
    struct Case {
        const char* fen;
        int32_t kind; // 0 quiescence at depth 0, 1 at depth -1, 2 checks, 3 forcing
        const char* moves;
    };
    const Case cases[] = {
        // A quiet check that loses the rook is never handed out.
        {"4k3/8/8/8/8/8/3b4/K6R w - - 0 1", 0, "h1h8:-24000"},
        {"4k3/8/8/8/8/8/3b4/K6R w - - 0 1", 1, ""},
        // The check list hands out the losing check too.
        {"4k3/8/8/8/8/8/3b4/K6R w - - 0 1", 2, "h1h8:-24000 h1e1:-24000"},
        // In check the quiescence list gives the evasions.
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", 0, "e1e2:18 e1f1:-24000 e1d1:-24000"},
        // Forcing: captures, killers, checks, pushes to the seventh rank.
        {"4k3/8/P7/8/8/8/8/4K2R w K - 0 1", 3, "e1d1:4 h1h8:-24000 a6a7:-24000"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        Position* position = &context->position;
        PlyRecord* record = &context->plies[0];
        record->killerMoves[0] = packMoveWithValue(E1, D1, 0, WHITE_KING);
        bool inCheck = !isNotInCheck(position);
        StagedMoveList list;
        memset(&list, 0, sizeof list);
        switch (c.kind) {
        case 0: initQuiescenceMoveList(&list, position, record, nullptr, 0, inCheck); break;
        case 1: initQuiescenceMoveList(&list, position, record, nullptr, -1, inCheck); break;
        case 2: initCheckMoveList(&list, position, nullptr); break;
        default: initForcingMoveList(&list, position, record, nullptr, NO_MOVE, inCheck); break;
        }
        EXPECT_EQ(valuedText(drainList(&list)), c.moves) << c.fen << " kind " << c.kind;
    }
}

TEST(StagedMoveList, LegalMoves) {
    struct Case {
        const char* fen;
        const char* moves;
    };
    const Case cases[] = {
        // Without a history table every quiet move is worth -24000 and the
        // order of generation stands.
        {START_FEN,
         "g1h3:-24000 g1f3:-24000 b1c3:-24000 b1a3:-24000 h2h4:-24000 h2h3:-24000 "
         "g2g4:-24000 g2g3:-24000 f2f4:-24000 f2f3:-24000 e2e4:-24000 e2e3:-24000 "
         "d2d4:-24000 d2d3:-24000 c2c4:-24000 c2c3:-24000 b2b4:-24000 b2b3:-24000 "
         "a2a4:-24000 a2a3:-24000"},
        // In check only the legal replies.
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1e2:18 e1f1:-24000 e1d1:-24000"},
        // Mate and stalemate: none.
        {"4k3/8/8/8/8/8/5PPP/3r2K1 w - - 0 1", ""},
        {"7k/5Q2/8/8/8/8/8/4K3 b - - 0 1", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SearchContext> context = contextFromFen(c.fen);
        context->historyTables[0] = nullptr;
        // Killers that fit the start position: [0] and [1] are cleared
        // before the moves are generated, so they change nothing.
        const Move killers[4] = {packMoveWithValue(B1, C3, 0, WHITE_KNIGHT),
                                 packMoveWithValue(G1, F3, 0, WHITE_KNIGHT),
                                 packMoveWithValue(E2, E5, 0, WHITE_PAWN), NO_MOVE};
        memcpy(context->plies[0].killerMoves, killers, sizeof killers);
        StagedMoveList legal;
        generateLegalMoves(context.get(), &legal);
        EXPECT_EQ(valuedText(legal.moves, legal.count), c.moves) << c.fen;
        // Killer slots [0] and [1] of the ply are cleared, [2] and [3] kept.
        EXPECT_EQ(context->plies[0].killerMoves[0], NO_MOVE);
        EXPECT_EQ(context->plies[0].killerMoves[1], NO_MOVE);
        EXPECT_EQ(context->plies[0].killerMoves[2], killers[2]);
        EXPECT_EQ(context->plies[0].killerMoves[3], killers[3]);
    }
}

// A position with more men than a game can have (21 for White, about 250
// moves): the attack-set records stop at their capacity instead of running
// over.
TEST(StagedMoveList, CapacityIsGuarded) {
    std::unique_ptr<SearchContext> context =
        contextFromFen("kQ4Q1/3Q4/Q4Q1Q/N1Q4Q/Q3Q3/Q5Q1/3Q3R/BQ3Q1K w - - 0 1");
    Position* position = &context->position;
    ASSERT_GT(position->pieceCount[WHITE], MAX_ATTACK_SETS);
    StagedMoveList list = rootList(context.get(), nullptr, NO_MOVE);
    MoveVector moves = drainList(&list);
    EXPECT_EQ(list.attackSetCount, MAX_ATTACK_SETS);
    EXPECT_LE(list.count, MAX_MOVES);
    EXPECT_GT((int32_t)moves.size(), 150);
    for (Move move : moves) EXPECT_TRUE(isPseudoLegalMove(position, move)) << textOf(move);
    StagedMoveList legal;
    generateLegalMoves(context.get(), &legal);
    EXPECT_LE(legal.count, MAX_MOVES);
}
} // namespace
