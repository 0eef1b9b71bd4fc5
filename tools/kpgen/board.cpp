// kpgen: attack tables and the legality test of the generator's board.
#include "tools/kpgen/board.h"

#include <cstdlib>

namespace kpgen {

// Fills the lookup tables behind the header's attack tests and move loops, and decides which
// boards can occur. The tables start zeroed and would report no attacks, so initAttackTables must
// run before isLegal or any move generation.
AttackTables attackTables;

namespace {

uint64_t stepTargets(int square, const int (*steps)[2], int count) {
    uint64_t targets = 0;
    for (int i = 0; i < count; i++) {
        int file = fileOf(square) + steps[i][0];
        int rank = rankOf(square) + steps[i][1];
        // File and rank are tested separately so a step cannot wrap: one file right of h1 (7)
        // would otherwise become a2 (8).
        if (file >= 0 && file < 8 && rank >= 0 && rank < 8) targets |= bit(rank * 8 + file);
    }
    return targets;
}

} // namespace

void initAttackTables() {
    static const int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2},
                                          {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static const int whitePawnSteps[2][2] = {{-1, 1}, {1, 1}};
    static const int blackPawnSteps[2][2] = {{-1, -1}, {1, -1}};
    AttackTables& t = attackTables;
    for (int s = 0; s < 64; s++) {
        t.king[s] = stepTargets(s, DIRECTIONS, 8);
        t.knight[s] = stepTargets(s, knightSteps, 8);
        t.pawn[WHITE][s] = stepTargets(s, whitePawnSteps, 2);
        t.pawn[BLACK][s] = stepTargets(s, blackPawnSteps, 2);
        for (int target = 0; target < 64; target++) {
            t.between[s][target] = 0;
            t.line[s][target] = 0;
        }
        for (int d = 0; d < 8; d++) {
            uint64_t passed = 0;
            int file = fileOf(s) + DIRECTIONS[d][0];
            int rank = rankOf(s) + DIRECTIONS[d][1];
            for (; file >= 0 && file < 8 && rank >= 0 && rank < 8;
                 file += DIRECTIONS[d][0], rank += DIRECTIONS[d][1]) {
                int target = rank * 8 + file;
                // Stored before the target joins passed, so both ends stay out: a1 to d1 gives b1
                // and c1.
                t.between[s][target] = passed;
                t.line[s][target] = d < 4 ? 1 : 2;
                passed |= bit(target);
            }
        }
    }
}

bool isLegal(const Board& b) {
    uint64_t seen = 0;
    for (int slot = 0; slot < 4; slot++) {
        int s = b.square[slot];
        // A missing man's -1 must not reach the shifts below.
        if (s < 0) continue;
        if ((seen >> s) & 1) return false;
        seen |= bit(s);
        if (b.kind[slot] == PAWN && (rankOf(s) == 0 || rankOf(s) == 7)) return false;
    }
    if ((attackTables.king[b.square[WHITE_KING_SLOT]] >> b.square[BLACK_KING_SLOT]) & 1) {
        return false;
    }
    // The side to move may stand in check; only the side that just moved may not.
    int waiting = 1 - b.toMove;
    return !isAttacked(b, b.square[kingSlot(waiting)], b.toMove);
}

} // namespace kpgen
