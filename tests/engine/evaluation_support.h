// Test support for the static evaluation: caches, positions from FEN text,
// the colour-mirrored twin of a position, running the evaluation step by
// step, comparing and printing evaluation records, and the position sources
// of the property tests (a walk from the reference positions, random games
// and random placements). Shared by the unit tests and the walk program that
// compares the two builds.
#ifndef CORVANE_TESTS_ENGINE_EVALUATION_SUPPORT_H
#define CORVANE_TESTS_ENGINE_EVALUATION_SUPPORT_H

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "engine/evaluation.h"
#include "engine/kingsafety.h"
#include "engine/pawnstructure.h"
#include "engine/pieces.h"
#include "tests/support.h"

namespace evaltest {

// The module tables, built once per program (shared with the other tests).
inline void initializeModules() {
    ensureModulesInitialized();
}

inline Bitboard squares(std::initializer_list<int32_t> list) {
    Bitboard set = 0;
    for (int32_t s : list) set |= squareBit[s];
    return set;
}

// One thread's caches, empty at first.
struct Caches {
    std::unique_ptr<PawnStructureEntry[]> pawn{new PawnStructureEntry[PAWN_CACHE_SIZE]};
    std::unique_ptr<KingShelterEntry[]> shelter{new KingShelterEntry[KING_SHELTER_CACHE_SIZE]};

    Caches() { reset(); }
    void reset() {
        resetPawnCache(pawn.get());
        resetKingShelterCache(shelter.get());
    }
    // Empties the entries an evaluation of the position reads, so that the
    // next evaluation finds the caches as if they had been reset.
    void forget(const Position* position) {
        pawn[position->pawnHashValue & (PAWN_CACHE_SIZE - 1)].key = 0;
        for (int32_t c = WHITE; c <= BLACK; c++) {
            shelter[getKingShelterKey(position, c) & (KING_SHELTER_CACHE_SIZE - 1)].key = 0;
        }
    }
};

inline Position positionFromFen(const char* fen) {
    Position position;
    std::memset(&position, 0, sizeof position);
    if (readFen(fen, &position) != 0) std::fprintf(stderr, "bad FEN in a test: %s\n", fen);
    initializePosition(&position);
    return position;
}

inline std::string fenOf(const Position* position) {
    char text[FEN_TEXT_SIZE];
    writeFen(position, text);
    return text;
}

// Squares s ^ 56, colours, side to move, castling rights and the
// en-passant square exchanged.
inline Position mirrorPosition(const Position* position) {
    Position mirrored;
    std::memset(&mirrored, 0, sizeof mirrored);
    clearPosition(&mirrored);
    for (int32_t s = 0; s < 64; s++) {
        int32_t code = position->piece[s];
        mirrored.piece[s ^ 56] = code == NO_PIECE ? NO_PIECE : code ^ 1;
    }
    mirrored.activeColor = 1 - position->activeColor;
    uint8_t rights = position->castlingRights;
    mirrored.castlingRights = (uint8_t)(((rights & 3) << 2) | ((rights >> 2) & 3));
    mirrored.enPassantSquare = position->enPassantSquare == NO_SQUARE ? NO_SQUARE : position->enPassantSquare ^ 56;
    mirrored.moveNumber = position->moveNumber;
    mirrored.halfMoveClock = position->halfMoveClock;
    initializePosition(&mirrored);
    return mirrored;
}

// The steps of the evaluation by number (1..15, as evaluatePosition runs
// them); step 2 adds nothing.
inline void runStep(int32_t step, Position* position, EvaluationState* state, Caches* caches) {
    switch (step) {
    case 1: startEvaluation(position, state, caches->pawn.get(), caches->shelter.get()); break;
    case 3: setUpEvaluation(position, state); break;
    case 4: evaluatePieces(position, state); break;
    case 5: mergePieceAttacks(state); break;
    case 6: evaluateKingSafety(position, state); break;
    case 7: mergeQueenAttacks(state); break;
    case 8: evaluateBlockedPawns(position, state); break;
    case 9: evaluatePassedPawns(position, state); break;
    case 10: evaluateBareKingDrive(position, state); break;
    case 11: evaluateOutsideMen(position, state); break;
    case 12: evaluateBackRank(position, state); break;
    case 13: evaluateSpace(position, state); break;
    case 14: evaluateThreats(state); break;
    default: break;
    }
}

// Runs steps 1 .. last on a cleared record.
inline EvaluationState runStepsThrough(int32_t last, Position* position, Caches* caches) {
    EvaluationState state{};
    for (int32_t step = 1; step <= last; step++) runStep(step, position, &state, caches);
    return state;
}

// The packed value of one step alone: the steps before it run, then the
// step on a zeroed score. The record is left in *out when asked.
inline int32_t readTerm(int32_t step, Position* position, Caches* caches, EvaluationState* out = nullptr) {
    EvaluationState state = runStepsThrough(step - 1, position, caches);
    state.score = 0;
    runStep(step, position, &state, caches);
    if (out) *out = state;
    return state.score;
}

// ---------------------------------------------------------------- records

// Calls visit(name, valueA, valueB) for every field of two records; pair
// fields are visited as name[0] and name[1]. With mirrored set, b is the
// record of the colour-mirrored position and every value of b is mapped to
// what it must be for a: colours exchanged, sets mirrored, the score negated,
// light and dark pawn weights exchanged (mirroring changes square colours).
// With sharedOnly set, the pawn sets that only a computed (not a cached)
// pawn structure fills are left out.
template <typename Visit>
void visitRecordFields(const EvaluationState& a, const EvaluationState& b, bool mirrored, bool sharedOnly,
                       Visit visit) {
    auto set = [&](const char* name, const Bitboard* fa, const Bitboard* fb) {
        for (int32_t c = 0; c < 2; c++) {
            Bitboard expected = mirrored ? __builtin_bswap64(fb[1 - c]) : fb[c];
            visit(name, c, (uint64_t)fa[c], (uint64_t)expected);
        }
    };
    auto pair = [&](const char* name, auto fa, auto fb) {
        for (int32_t c = 0; c < 2; c++) {
            visit(name, c, (uint64_t)(int64_t)fa[c], (uint64_t)(int64_t)fb[mirrored ? 1 - c : c]);
        }
    };
    if (!sharedOnly) {
        set("pawnFrontFill", a.pawnFrontFill, b.pawnFrontFill);
        set("pawnRearFill", a.pawnRearFill, b.pawnRearFill);
    }
    set("pawnAttackReach", a.pawnAttackReach, b.pawnAttackReach);
    set("pawnAttacks", a.pawnAttacks, b.pawnAttacks);
    if (!sharedOnly) set("doubledPawns", a.doubledPawns, b.doubledPawns);
    set("passedPawns", a.passedPawns, b.passedPawns);
    if (!sharedOnly) {
        set("candidatePawns", a.candidatePawns, b.candidatePawns);
        set("blockedChainPawns", a.blockedChainPawns, b.blockedChainPawns);
    }
    pair("pawnPlay", a.pawnPlay, b.pawnPlay);
    if (!sharedOnly) {
        set("weakPawns", a.weakPawns, b.weakPawns);
        set("chainShadow", a.chainShadow, b.chainShadow);
    }
    set("mobilityArea", a.mobilityArea, b.mobilityArea);
    set("undefendedMen", a.undefendedMen, b.undefendedMen);
    set("holes", a.holes, b.holes);
    set("kingZone", a.kingZone, b.kingZone);
    set("attacks", a.attacks, b.attacks);
    set("lineSources", a.lineSources, b.lineSources);
    set("knightAttacks", a.knightAttacks, b.knightAttacks);
    set("bishopAttacks", a.bishopAttacks, b.bishopAttacks);
    set("rookAttacks", a.rookAttacks, b.rookAttacks);
    set("queenAttacks", a.queenAttacks, b.queenAttacks);
    if (!sharedOnly) set("connectedPawns", a.connectedPawns, b.connectedPawns);
    pair("kingAttack", a.kingAttack, b.kingAttack);
    pair("kingZoneHits", a.kingZoneHits, b.kingZoneHits);
    pair("threats", a.threats, b.threats);
    pair("menInEnemyHalf", a.menInEnemyHalf, b.menInEnemyHalf);
    pair("pawnWeightLight", a.pawnWeightLight, mirrored ? b.pawnWeightDark : b.pawnWeightLight);
    pair("pawnWeightDark", a.pawnWeightDark, mirrored ? b.pawnWeightLight : b.pawnWeightDark);
    pair("kingSafetyActive", a.kingSafetyActive, b.kingSafetyActive);
    uint32_t scoreB = mirrored ? 0u - (uint32_t)b.score : (uint32_t)b.score;
    visit("score", 0, (uint64_t)(uint32_t)a.score, (uint64_t)scoreB);
    pair("kingDanger", a.kingDanger, b.kingDanger);
}

// The first field in which the records differ, or an empty text.
inline std::string firstRecordDifference(const EvaluationState& a, const EvaluationState& b, bool mirrored,
                                         bool sharedOnly) {
    std::string difference;
    visitRecordFields(a, b, mirrored, sharedOnly,
                      [&](const char* name, int32_t c, uint64_t va, uint64_t vb) {
                          if (difference.empty() && va != vb) {
                              char text[160];
                              std::snprintf(text, sizeof text, "%s[%" PRId32 "]: %016" PRIx64 " vs %016" PRIx64,
                                            name, c, va, vb);
                              difference = text;
                          }
                      });
    return difference;
}

// Every field of the record as text, one "name[c] value" per field.
inline std::string formatRecord(const EvaluationState& state) {
    std::string text;
    visitRecordFields(state, state, false, false, [&](const char* name, int32_t c, uint64_t value, uint64_t) {
        char line[96];
        std::snprintf(line, sizeof line, " %s[%" PRId32 "]=%" PRIx64, name, c, value);
        text += line;
    });
    return text;
}

// A 64-bit digest of every field of the record.
inline uint64_t hashRecord(const EvaluationState& state) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    visitRecordFields(state, state, false, false, [&](const char*, int32_t, uint64_t value, uint64_t) {
        hash = (hash ^ value) * 0x100000001b3ULL;
        hash ^= hash >> 29;
    });
    return hash;
}

// ---------------------------------------------------------------- position sources

struct ReferencePosition {
    const char* name;
    const char* fen;
};

// The perft reference positions.
inline const ReferencePosition referencePositions[6] = {
    {"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"Position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"Position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"},
    {"Position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"},
    {"Position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
};

inline std::vector<Move> legalMoves(SearchContext* context) {
    StagedMoveList list;
    generateLegalMoves(context, &list);
    std::vector<Move> moves;
    for (int32_t i = 0; i < list.count; i++) moves.push_back(list.moves[i] & 0xffffu);
    return moves;
}

template <typename Visit> void walkPositions(SearchContext* context, int32_t depth, Visit& visit) {
    visit(&context->position);
    if (depth == 0) return;
    for (Move move : legalMoves(context)) {
        makeMove(context, move);
        walkPositions(context, depth - 1, visit);
        unmakeMove(context);
    }
}

// Every position of the legal move tree down to the depth below each
// reference position, the roots included, in move-generation order.
template <typename Visit> void walkReferencePositions(int32_t depth, Visit visit) {
    std::unique_ptr<SearchContext> context(new SearchContext());
    for (const ReferencePosition& reference : referencePositions) {
        setupPositionFromFen(context.get(), reference.fen);
        walkPositions(context.get(), depth, visit);
    }
}

// A fixed-seed generator (splitmix64), the same in both builds.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int32_t below(int32_t n) { return (int32_t)(next() % (uint64_t)n); }
};

// Games of random legal moves from the start position, to mate, stalemate,
// the fifty-move rule, bare kings or a threefold repetition (at most 600
// plies); every position of each game is visited.
template <typename Visit> void playRandomGames(uint64_t seed, int32_t games, Visit visit) {
    std::unique_ptr<SearchContext> context(new SearchContext());
    Random random{seed};
    for (int32_t game = 0; game < games; game++) {
        setupPositionFromFen(context.get(), referencePositions[0].fen);
        std::vector<uint64_t> seen;
        for (int32_t ply = 0; ply < 600; ply++) {
            Position* position = &context->position;
            visit(position);
            seen.push_back(position->hashValue);
            int32_t repeats = 0;
            for (uint64_t key : seen) repeats += key == position->hashValue;
            std::vector<Move> moves = legalMoves(context.get());
            if (moves.empty() || position->halfMoveClock >= 100 || repeats >= 3 ||
                (position->pieceCount[WHITE] == 1 && position->pieceCount[BLACK] == 1)) {
                break;
            }
            makeMove(context.get(), moves[(size_t)random.below((int32_t)moves.size())]);
            Position next = context->position;
            setContextPosition(context.get(), &next);
        }
    }
}

// Valid positions of the two kings and one to five more men on random
// squares, with either side to move.
template <typename Visit> void placeRandomMen(uint64_t seed, int32_t count, Visit visit) {
    static const int32_t codes[10] = {WHITE_QUEEN, WHITE_ROOK, WHITE_BISHOP, WHITE_KNIGHT, WHITE_PAWN,
                                      BLACK_QUEEN, BLACK_ROOK, BLACK_BISHOP, BLACK_KNIGHT, BLACK_PAWN};
    Random random{seed};
    for (int32_t placed = 0; placed < count;) {
        Position position;
        std::memset(&position, 0, sizeof position);
        clearPosition(&position);
        int32_t men = 3 + random.below(5);
        for (int32_t i = 0; i < men; i++) {
            int32_t code = i < 2 ? KING + i : codes[random.below(10)];
            int32_t square;
            do {
                square = random.below(64);
            } while (position.piece[square] != NO_PIECE);
            position.piece[square] = code;
        }
        position.activeColor = random.below(2);
        initializePosition(&position);
        if (validatePosition(&position) != POSITION_VALID) continue;
        visit(&position);
        placed++;
    }
}

} // namespace evaltest

#endif
