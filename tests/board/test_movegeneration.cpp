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

std::unique_ptr<SearchContext> makeContext(const char* fen) {
    ensureModulesInitialized();
    std::unique_ptr<SearchContext> context(new SearchContext());
    EXPECT_EQ(setupPositionFromFen(context.get(), fen), 0) << fen;
    return context;
}

std::string fenOf(const Position* position) {
    char fen[FEN_TEXT_SIZE];
    writeFen(position, fen);
    return fen;
}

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
#if defined(__SANITIZE_ADDRESS__)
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
    std::unique_ptr<SearchContext> context = makeContext(c.fen);
    PerftWalk walk(context.get());
    int32_t depth = c.depth - PERFT_DEPTH_REDUCTION;
    EXPECT_EQ(walk.count(depth), c.counts[depth - 1]) << c.fen << " depth " << depth;
    EXPECT_FALSE(walk.failed());
}

INSTANTIATE_TEST_SUITE_P(ReferencePositions, PerftTest, ::testing::ValuesIn(perftCases),
                         [](const ::testing::TestParamInfo<PerftCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
