// kpgen: the generator's own board of at most four men (two kings and at
// most one other man per side), with its attack tests, moves and unmoves.
//
// This board shares no code with the engine: the engine's move generator
// and this one check each other through the bitbase tests.
#ifndef CORVANE_TOOLS_KPGEN_BOARD_H
#define CORVANE_TOOLS_KPGEN_BOARD_H

#include <cstdint>

namespace kpgen {

// Kinds of men. The order of the non-king kinds is also the order of the
// stored classes: a class is stored with the stronger man for White.
enum Kind : int8_t { NONE = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

constexpr int WHITE = 0;
constexpr int BLACK = 1;

// Slots of a board: the white king, the black king, the white man, the black
// man. A missing man has square -1 and kind NONE.
constexpr int WHITE_KING_SLOT = 0;
constexpr int BLACK_KING_SLOT = 1;
constexpr int WHITE_MAN_SLOT = 2;
constexpr int BLACK_MAN_SLOT = 3;

struct Board {
    int8_t square[4];
    int8_t kind[4];
    int8_t toMove;
    int8_t enPassant; // the square a pawn of the side to move may capture to, -1 none
};

inline int kingSlot(int color) { return color; }
inline int manSlot(int color) { return 2 + color; }
inline int fileOf(int square) { return square & 7; }
inline int rankOf(int square) { return square >> 3; }
inline uint64_t bit(int square) { return 1ULL << square; }

struct AttackTables {
    uint64_t king[64];
    uint64_t knight[64];
    uint64_t pawn[2][64];     // squares a pawn of the colour on the square attacks
    uint64_t between[64][64]; // squares strictly between two squares of one line
    uint8_t line[64][64];     // 0 no line, 1 rank or file, 2 diagonal
};

extern AttackTables attackTables;

void initAttackTables();

inline uint64_t occupancy(const Board& b) {
    uint64_t occupied = 0;
    for (int slot = 0; slot < 4; slot++) {
        if (b.square[slot] >= 0) occupied |= bit(b.square[slot]);
    }
    return occupied;
}

// Whether a man of the kind and colour on from attacks target, with the
// given occupancy blocking the sliders.
inline bool attacksSquare(int kind, int color, int from, int target, uint64_t occupied) {
    const AttackTables& t = attackTables;
    switch (kind) {
    case KING:
        return (t.king[from] >> target) & 1;
    case PAWN:
        return (t.pawn[color][from] >> target) & 1;
    case KNIGHT:
        return (t.knight[from] >> target) & 1;
    case BISHOP:
        return t.line[from][target] == 2 && (t.between[from][target] & occupied) == 0;
    case ROOK:
        return t.line[from][target] == 1 && (t.between[from][target] & occupied) == 0;
    case QUEEN:
        return t.line[from][target] != 0 && (t.between[from][target] & occupied) == 0;
    default:
        return false;
    }
}

// Whether the men of the colour attack the square.
inline bool isAttacked(const Board& b, int square, int by) {
    if (attacksSquare(KING, by, b.square[kingSlot(by)], square, 0)) return true;
    int slot = manSlot(by);
    return b.kind[slot] != NONE &&
           attacksSquare(b.kind[slot], by, b.square[slot], square, occupancy(b));
}

inline bool isInCheck(const Board& b) {
    return isAttacked(b, b.square[kingSlot(b.toMove)], 1 - b.toMove);
}

// A position that can occur: men on distinct squares, pawns off the first
// and last ranks, kings not adjacent, the side not to move not in check.
bool isLegal(const Board& b);

struct MoveInfo {
    bool keepsMaterial;     // no capture and no promotion
    bool enPassantCapture;
};

// Promotion kinds, strongest first.
constexpr int8_t PROMOTIONS[4] = {QUEEN, ROOK, BISHOP, KNIGHT};

// Ray directions as (file step, rank step): the first four along ranks and
// files, the last four along diagonals.
constexpr int DIRECTIONS[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                  {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Calls visit(square) for every square a knight, bishop, rook or queen on
// from reaches: its lines end before a blocked square and on a capturable one.
template <class Visit>
void forEachPieceTarget(int kind, int from, uint64_t blocked, uint64_t capturable,
                        Visit&& visit) {
    if (kind == KNIGHT) {
        for (uint64_t targets = attackTables.knight[from] & ~blocked; targets;
             targets &= targets - 1) {
            visit(__builtin_ctzll(targets));
        }
        return;
    }
    const int first = kind == BISHOP ? 4 : 0;
    const int last = kind == ROOK ? 4 : 8;
    for (int d = first; d < last; d++) {
        int file = fileOf(from) + DIRECTIONS[d][0];
        int rank = rankOf(from) + DIRECTIONS[d][1];
        for (; file >= 0 && file < 8 && rank >= 0 && rank < 8;
             file += DIRECTIONS[d][0], rank += DIRECTIONS[d][1]) {
            int to = rank * 8 + file;
            if ((blocked >> to) & 1) break;
            visit(to);
            if ((capturable >> to) & 1) break;
        }
    }
}

// Whether the other colour's man is a pawn on the square's rank on a
// neighbouring file: after a double step to the square it could capture en
// passant.
inline bool isBesideEnemyPawn(const Board& b, int square, int color) {
    int slot = manSlot(1 - color);
    if (b.kind[slot] != PAWN || rankOf(b.square[slot]) != rankOf(square)) return false;
    int fileGap = fileOf(b.square[slot]) - fileOf(square);
    return fileGap == 1 || fileGap == -1;
}

// Calls visit(successor, info) for every legal move of the side to move. A
// double step that lands beside an enemy pawn gives a successor with the
// square behind the pawn as its en-passant square.
template <class Visit>
void forEachMove(const Board& b, Visit&& visit) {
    const int us = b.toMove;
    const int them = 1 - us;
    const int ourMan = manSlot(us);
    const int theirMan = manSlot(them);
    const uint64_t occupied = occupancy(b);
    const uint64_t theirManBit = b.kind[theirMan] != NONE ? bit(b.square[theirMan]) : 0;
    const uint64_t blocked = occupied & ~theirManBit; // ours and their king

    // Moves the man in slot to `to`, capturing what stands there, and passes
    // the result on when the mover's king is safe.
    auto play = [&](int slot, int to, int8_t newKind, bool enPassantCapture, int8_t enPassant) {
        Board n = b;
        bool capture = ((theirManBit >> to) & 1) || enPassantCapture;
        if (capture) {
            n.square[theirMan] = -1;
            n.kind[theirMan] = NONE;
        }
        n.square[slot] = (int8_t)to;
        n.kind[slot] = newKind;
        n.toMove = (int8_t)them;
        n.enPassant = enPassant;
        if (isAttacked(n, n.square[kingSlot(us)], them)) return;
        visit(n, MoveInfo{!capture && newKind == b.kind[slot], enPassantCapture});
    };

    const int king = b.square[kingSlot(us)];
    for (uint64_t targets = attackTables.king[king] & ~blocked; targets; targets &= targets - 1) {
        play(kingSlot(us), __builtin_ctzll(targets), KING, false, -1);
    }

    const int kind = b.kind[ourMan];
    if (kind == NONE) return;
    const int from = b.square[ourMan];
    if (kind == PAWN) {
        const int forward = us == WHITE ? 8 : -8;
        const int lastRank = us == WHITE ? 7 : 0;
        const int startRank = us == WHITE ? 1 : 6;
        auto advance = [&](int to) {
            if (rankOf(to) == lastRank) {
                for (int8_t promotion : PROMOTIONS) play(ourMan, to, promotion, false, -1);
            } else {
                play(ourMan, to, PAWN, false, -1);
            }
        };
        const int one = from + forward;
        if (!((occupied >> one) & 1)) {
            advance(one);
            const int two = one + forward;
            if (rankOf(from) == startRank && !((occupied >> two) & 1)) {
                play(ourMan, two, PAWN, false,
                     isBesideEnemyPawn(b, two, us) ? (int8_t)one : (int8_t)-1);
            }
        }
        for (uint64_t targets = attackTables.pawn[us][from] & theirManBit; targets;
             targets &= targets - 1) {
            advance(__builtin_ctzll(targets));
        }
        if (b.enPassant >= 0 && ((attackTables.pawn[us][from] >> b.enPassant) & 1) &&
            b.kind[theirMan] == PAWN && b.square[theirMan] == b.enPassant - forward) {
            play(ourMan, b.enPassant, PAWN, true, -1);
        }
        return;
    }
    forEachPieceTarget(kind, from, blocked, theirManBit,
                       [&](int to) { play(ourMan, to, (int8_t)kind, false, -1); });
}

// Calls visit(predecessor, origin, doubleStep) for every position from which
// the side not to move reaches b by a move that keeps the material (no
// capture, no promotion). The predecessor has no en-passant square; origin is
// the square the man came from.
template <class Visit>
void forEachUnmove(const Board& b, Visit&& visit) {
    const int mover = 1 - b.toMove;
    const int other = b.toMove;
    const uint64_t occupied = occupancy(b);

    auto unplay = [&](int slot, int origin, bool doubleStep) {
        Board p = b;
        p.square[slot] = (int8_t)origin;
        p.toMove = (int8_t)mover;
        p.enPassant = -1;
        if (isAttacked(p, p.square[kingSlot(other)], mover)) return;
        visit(p, origin, doubleStep);
    };

    const int king = b.square[kingSlot(mover)];
    const int otherKing = b.square[kingSlot(other)];
    for (uint64_t origins = attackTables.king[king] & ~occupied & ~attackTables.king[otherKing];
         origins; origins &= origins - 1) {
        unplay(kingSlot(mover), __builtin_ctzll(origins), false);
    }

    const int slot = manSlot(mover);
    const int kind = b.kind[slot];
    if (kind == NONE) return;
    const int at = b.square[slot];
    if (kind == PAWN) {
        const int back = mover == WHITE ? -8 : 8;
        const int rank = mover == WHITE ? rankOf(at) : 7 - rankOf(at); // seen from the mover
        if (rank >= 2 && !((occupied >> (at + back)) & 1)) {
            unplay(slot, at + back, false);
            if (rank == 3 && !((occupied >> (at + 2 * back)) & 1)) {
                unplay(slot, at + 2 * back, true);
            }
        }
        return;
    }
    // A piece moves back the way it came: along its lines over empty squares.
    forEachPieceTarget(kind, at, occupied, 0, [&](int origin) { unplay(slot, origin, false); });
}

} // namespace kpgen

#endif
