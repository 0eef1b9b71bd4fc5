// Test tool: the retrograde solver of small endgames.
#include "tests/tablebase/tbgen/retrograde.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// Solves an endgame backwards from its mates. solveRetroTable keeps each finished table in
// solvedTables and calls solve for a new one. solve first visits every position forwards:
// generateMoves finds the legal moves, and those that capture or promote are valued from smaller
// tables, which may start a nested solve. It then walks buckets of won and lost positions in
// rising ply order, and predecessorsOf carries each result to the positions one move earlier. What
// is still unresolved at the end is a draw. The board helpers all read the constant masks in
// geometry.
constexpr int32_t MAX_PLY = 1000;

// ---------------------------------------------------------------- board

struct Geometry {
    uint64_t king[64];
    uint64_t knight[64];
    uint64_t pawnCaptures[2][64];
    uint64_t ray[8][64]; // squares in direction d, nearest first
    // Squares strictly between the two, neither end included; empty for neighbours and for pairs
    // not on a line.
    uint64_t between[64][64];
    int8_t direction[64][64]; // -1: not on a line
};

constexpr int32_t FILE_STEP[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int32_t RANK_STEP[8] = {0, 0, 1, -1, 1, -1, 1, -1};
// Directions 0-3 are straight (rook), 4-7 diagonal (bishop); those whose
// squares rise (+1, +8, +9, +7) take their nearest blocker lowest.
constexpr bool RISING[8] = {true, false, true, false, true, false, true, false};

// Builds the masks by stepping over files and ranks instead of adding to square numbers, so no
// step wraps from the h-file to the a-file.
Geometry makeGeometry() {
    Geometry g{};
    for (int32_t s = 0; s < 64; s++) {
        const int32_t f = s % 8, r = s / 8;
        for (int32_t t = 0; t < 64; t++) g.direction[s][t] = -1;
        for (int32_t df = -2; df <= 2; df++) {
            for (int32_t dr = -2; dr <= 2; dr++) {
                const int32_t nf = f + df, nr = r + dr;
                if (nf < 0 || nf > 7 || nr < 0 || nr > 7 || (df == 0 && dr == 0)) continue;
                const uint64_t bit = uint64_t(1) << (nr * 8 + nf);
                if (df >= -1 && df <= 1 && dr >= -1 && dr <= 1) g.king[s] |= bit;
                // Only a step of 1 by 2 gives a squared length of 5, so this picks the knight's
                // jumps out of the 5 by 5 neighbourhood.
                if (df * df + dr * dr == 5) g.knight[s] |= bit;
            }
        }
        for (int32_t colour = 0; colour < 2; colour++) {
            const int32_t nr = colour == 0 ? r + 1 : r - 1;
            if (nr < 0 || nr > 7) continue;
            if (f > 0) g.pawnCaptures[colour][s] |= uint64_t(1) << (nr * 8 + f - 1);
            if (f < 7) g.pawnCaptures[colour][s] |= uint64_t(1) << (nr * 8 + f + 1);
        }
        for (int32_t d = 0; d < 8; d++) {
            uint64_t passed = 0;
            for (int32_t nf = f + FILE_STEP[d], nr = r + RANK_STEP[d]; nf >= 0 && nf < 8 && nr >= 0 && nr < 8;
                 nf += FILE_STEP[d], nr += RANK_STEP[d]) {
                const int32_t t = nr * 8 + nf;
                g.ray[d][s] |= uint64_t(1) << t;
                // Stored before t joins passed, which keeps t itself out of the mask; a man
                // standing on the target must not count as a blocker.
                g.between[s][t] = passed;
                g.direction[s][t] = int8_t(d);
                passed |= uint64_t(1) << t;
            }
        }
    }
    return g;
}

const Geometry geometry = makeGeometry();

uint64_t slidingAttacks(int32_t square, uint64_t occupied, int32_t firstDirection) {
    uint64_t attacks = 0;
    for (int32_t d = firstDirection; d < firstDirection + 4; d++) {
        uint64_t ray = geometry.ray[d][square];
        const uint64_t blockers = ray & occupied;
        if (blockers) {
            const int32_t nearest = RISING[d] ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
            // The ray from the nearest blocker is the part hidden behind it, so the xor cuts that
            // off and keeps the blocker as a target. With a man on 3, a slider on 0 going +1 has
            // ray 1-7, loses 4-7 and keeps 1, 2 and 3.
            ray ^= geometry.ray[d][nearest];
        }
        attacks |= ray;
    }
    return attacks;
}

// Squares a man reaches by moving (pawns: their captures).
uint64_t attacksOf(const RetroMan& man, int32_t square, uint64_t occupied) {
    switch (man.kind) {
    case 'K': return geometry.king[square];
    case 'N': return geometry.knight[square];
    case 'P': return geometry.pawnCaptures[man.colour][square];
    case 'R': return slidingAttacks(square, occupied, 0);
    case 'B': return slidingAttacks(square, occupied, 4);
    default: return slidingAttacks(square, occupied, 0) | slidingAttacks(square, occupied, 4);
    }
}

// Answers for one target from the direction and between masks, without building the attack set as
// attacksOf does. The target may be occupied, as it is when it holds a king.
bool attacksSquare(const RetroMan& man, int32_t from, int32_t target, uint64_t occupied) {
    switch (man.kind) {
    case 'K': return geometry.king[from] >> target & 1;
    case 'N': return geometry.knight[from] >> target & 1;
    case 'P': return geometry.pawnCaptures[man.colour][from] >> target & 1;
    default: {
        const int32_t d = geometry.direction[from][target];
        if (d < 0 || (man.kind == 'R' && d >= 4) || (man.kind == 'B' && d < 4)) return false;
        return (geometry.between[from][target] & occupied) == 0;
    }
    }
}

struct Board {
    // Not owned: the men's vector has to outlive the board.
    const std::vector<RetroMan>* men;
    int32_t count;
    int32_t square[4];
    uint64_t occupied;
};

Board boardOf(const std::vector<RetroMan>& men, uint32_t position) {
    Board board{&men, int32_t(men.size()), {}, 0};
    retroSquares(position, board.count, board.square);
    for (int32_t i = 0; i < board.count; i++) board.occupied |= uint64_t(1) << board.square[i];
    return board;
}

// Whether the king of `colour` is attacked; man `skip` (captured) is ignored.
bool kingAttacked(const Board& board, int32_t colour, uint64_t occupied, int32_t skip = -1) {
    // The kings are men 0 and 1, so a colour is also the number of its king.
    const int32_t king = board.square[colour];
    for (int32_t i = 0; i < board.count; i++) {
        if (i != skip && (*board.men)[size_t(i)].colour != colour &&
            attacksSquare((*board.men)[size_t(i)], board.square[i], king, occupied)) {
            return true;
        }
    }
    return false;
}

bool isLegal(const Board& board, int32_t toMove) {
    // Two men on one square set only one bit, so the count falls short. This test comes first, as
    // the attack test below assumes men on different squares.
    if (__builtin_popcountll(board.occupied) != board.count) return false;
    for (int32_t i = 0; i < board.count; i++) {
        if ((*board.men)[size_t(i)].kind == 'P' && (board.square[i] < 8 || board.square[i] >= 56)) return false;
    }
    // The side that has just moved may not have left its king attacked. Neighbouring kings fail
    // here too, since a king counts as an attacker.
    return !kingAttacked(board, 1 - toMove, board.occupied);
}

struct RetroMove {
    int32_t man;
    int32_t to;
    int32_t captured; // man number or -1
    char promotion;   // 0 or the new kind
};

// Legal moves of the side to move. Out of check only king moves onto
// attacked squares and pinned men leaving their line are illegal; in check
// every move is tried on the board.
int32_t generateMoves(Board board, int32_t toMove, RetroMove* moves) {
    int32_t count = 0;
    const int32_t king = board.square[toMove];
    const uint64_t kingBit = uint64_t(1) << king;
    uint64_t own = 0, enemyAttacks = 0, pinned = 0;
    uint64_t pinLine[64];
    for (int32_t i = 0; i < board.count; i++) {
        const RetroMan& man = (*board.men)[size_t(i)];
        if (man.colour == toMove) {
            own |= uint64_t(1) << board.square[i];
            continue;
        }
        // The king is taken off the board so that it does not shade the squares behind it: with a
        // rook on a1 and the king on e1, f1 counts as attacked. The sets also include the enemy's
        // own defended men, which stops the king from capturing them.
        enemyAttacks |= attacksOf(man, board.square[i], board.occupied & ~kingBit);
        const int32_t d = geometry.direction[board.square[i]][king];
        if (man.kind == 'Q' || (man.kind == 'R' && d >= 0 && d < 4) || (man.kind == 'B' && d >= 4)) {
            if (d < 0) continue;
            const uint64_t between = geometry.between[board.square[i]][king] & board.occupied;
            // Exactly one man between slider and king is pinned. It may be the slider's own
            // colour, which does no harm because only men of the side to move look up their pin.
            if (__builtin_popcountll(between) == 1) {
                const int32_t square = __builtin_ctzll(between);
                pinned |= between;
                // A pinned man may move along the line or capture the pinning man. Entries of
                // pinLine are set for pinned squares only, so test pinned before reading one.
                pinLine[square] = geometry.between[board.square[i]][king] | (uint64_t(1) << board.square[i]);
            }
        }
    }
    const bool inCheck = kingAttacked(board, toMove, board.occupied);
    for (int32_t i = 0; i < board.count; i++) {
        const RetroMan& man = (*board.men)[size_t(i)];
        if (man.colour != toMove) continue;
        const int32_t from = board.square[i];
        uint64_t targets;
        if (man.kind == 'P') {
            const int32_t step = toMove == 0 ? 8 : -8;
            targets = geometry.pawnCaptures[toMove][from] & board.occupied & ~own;
            // The double step is nested here because it also needs the first square empty. The
            // shift stays on the board because legal positions have no pawn on the first or last
            // rank.
            if (!(board.occupied >> (from + step) & 1)) {
                targets |= uint64_t(1) << (from + step);
                const bool home = toMove == 0 ? from < 16 : from >= 48;
                if (home && !(board.occupied >> (from + 2 * step) & 1)) targets |= uint64_t(1) << (from + 2 * step);
            }
        } else {
            targets = attacksOf(man, from, board.occupied) & ~own;
        }
        // For the king, enemyAttacks settles legality both in and out of check, so it is left out
        // of the trial on the board below.
        if (i == toMove) {
            targets &= ~enemyAttacks;
        } else if (!inCheck && (pinned >> from & 1)) {
            targets &= pinLine[from];
        }
        while (targets) {
            const int32_t to = __builtin_ctzll(targets);
            targets &= targets - 1;
            int32_t captured = -1;
            for (int32_t j = 0; j < board.count; j++) {
                if (j != i && board.square[j] == to) captured = j;
            }
            if (inCheck && i != toMove) {
                Board after = board;
                after.square[i] = to;
                after.occupied = (board.occupied & ~(uint64_t(1) << from)) | (uint64_t(1) << to);
                // The captured man is still in the square list, on the square the mover now
                // occupies, so it has to be skipped or it would go on giving check.
                if (kingAttacked(after, toMove, after.occupied, captured)) continue;
            }
            const bool promotes = man.kind == 'P' && (to < 8 || to >= 56);
            if (promotes) {
                for (char kind : {'Q', 'R', 'B', 'N'}) moves[count++] = {i, to, captured, kind};
            } else {
                moves[count++] = {i, to, captured, 0};
            }
        }
    }
    return count;
}

// ---------------------------------------------------------------- tables

std::string keyOf(const std::vector<RetroMan>& others) {
    // The order of the men is part of the key: the same men listed in another order are another
    // table with another numbering of positions.
    std::string key;
    for (const RetroMan& man : others) {
        key += man.kind;
        key += char('0' + man.colour);
    }
    return key;
}

// Holds finished tables only. Each is held by pointer, so references handed out stay valid while
// nested solves add more.
std::map<std::string, std::unique_ptr<RetroTable>> solvedTables;

// The tables that moves leaving a table reach, by the captured man (0 none,
// else its number + 1) and the promotion (0 none, else Q, R, B, N), solved
// when first needed.
struct ExitTables {
    const std::vector<RetroMan>* men;
    const RetroTable* table[5][5];
    bool known[5][5];
};

int32_t promotionNumber(char kind) {
    switch (kind) {
    case 'Q': return 1;
    case 'R': return 2;
    case 'B': return 3;
    case 'N': return 4;
    default: return 0;
    }
}

const RetroTable* exitTable(ExitTables* exits, const RetroMove& move) {
    const int32_t c = move.captured + 1, p = promotionNumber(move.promotion);
    if (!exits->known[c][p]) {
        std::vector<RetroMan> others;
        for (int32_t i = 2; i < int32_t(exits->men->size()); i++) {
            // The remaining men keep their order, and exitValue packs their squares in the same
            // order; the two must agree or the wrong position is looked up.
            if (i == move.captured) continue;
            RetroMan man = (*exits->men)[size_t(i)];
            if (i == move.man && move.promotion) man.kind = move.promotion;
            others.push_back(man);
        }
        // The recursion ends because a capture leaves fewer men and a promotion one pawn less, so
        // no table leads back to itself.
        exits->table[c][p] = others.empty() ? nullptr : &solveRetroTable(others);
        exits->known[c][p] = true;
    }
    return exits->table[c][p];
}

// The value of a move that leaves the table, from the mover's side: the
// child's value seen from the other side, one ply further from the end.
int16_t exitValue(ExitTables* exits, const Board& board, int32_t toMove, const RetroMove& move) {
    const RetroTable* child = exitTable(exits, move);
    if (child == nullptr) return 0; // kings alone: a draw
    int32_t squares[4];
    int32_t count = 0;
    for (int32_t i = 0; i < board.count; i++) {
        if (i != move.captured) squares[count++] = i == move.man ? move.to : board.square[i];
    }
    const int32_t value = child->value[1 - toMove][retroPosition(squares, count)];
    if (value == RETRO_ILLEGAL) {
        fprintf(stderr, "tbgen: a legal move reached an illegal position\n");
        exit(2);
    }
    // Distances count towards zero, so one ply more brings the value one nearer to 0. A child of
    // -30000 (mated) becomes 29999, a mate after 1 ply; a child of 29999 becomes -29998, mated
    // after 2.
    return int16_t(value > 0 ? -value + 1 : value < 0 ? -value - 1 : 0);
}

// The best value of the moves that leave the table (INT16_MIN: none).
int32_t bestExitValue(ExitTables* exits, const Board& board, int32_t toMove, int32_t* inTableMoves,
                      int32_t* legalMoves) {
    RetroMove moves[256];
    const int32_t count = generateMoves(board, toMove, moves);
    int32_t best = INT16_MIN;
    *inTableMoves = 0;
    for (int32_t m = 0; m < count; m++) {
        // Moves that stay in the table are only counted, since their values are not known yet.
        if (moves[m].captured >= 0 || moves[m].promotion) {
            best = std::max<int32_t>(best, exitValue(exits, board, toMove, moves[m]));
        } else {
            ++*inTableMoves;
        }
    }
    *legalMoves = count;
    return best;
}

// While a position is not resolved its value holds UNRESOLVED + a state:
// the number of moves within the table not known to lose yet, and two flags.
constexpr int32_t UNRESOLVED = INT16_MIN + 2;
constexpr int32_t CAN_DRAW = 0x80;     // a move leaves the table to a draw
constexpr int32_t HAS_EXIT_WIN = 0x40; // a move leaves the table to a win
// The count fills the low six bits, so taking 1 from the value lowers the count and leaves the
// flags alone while it is above zero.
constexpr int32_t MOVES_LEFT = 0x3F;
constexpr uint32_t PENDING = 0x80000000u; // a win through an exit, not yet set

bool isUnresolved(int32_t value) {
    // States run from -32766 to -32511, between RETRO_ILLEGAL and the lowest real value of -30000,
    // so the three cannot be confused.
    return value >= UNRESOLVED && value < UNRESOLVED + 256;
}

// Four men take 24 bits of position, which leaves bit 30 for the side and bit 31 for PENDING.
uint32_t entryOf(int32_t toMove, uint32_t position) {
    return (uint32_t(toMove) << 30) | position;
}

// The positions from which `mover` reaches the position with a move that
// stays in the table (no capture, no promotion), illegal ones included.
int32_t predecessorsOf(const std::vector<RetroMan>& men, uint32_t position, int32_t mover, uint32_t* out) {
    const Board board = boardOf(men, position);
    int32_t count = 0;
    for (int32_t i = 0; i < board.count; i++) {
        const RetroMan& man = men[size_t(i)];
        if (man.colour != mover) continue;
        const int32_t to = board.square[i];
        uint64_t origins = 0;
        if (man.kind == 'P') {
            const int32_t step = mover == 0 ? -8 : 8;
            const int32_t one = to + step;
            // A pawn cannot come from its own first rank or through another man. The double step
            // below is reached only when the square passed over is empty.
            if (one >= 8 && one < 56 && !(board.occupied >> one & 1)) {
                origins |= uint64_t(1) << one;
                const bool fourth = mover == 0 ? to / 8 == 3 : to / 8 == 4;
                if (fourth && !(board.occupied >> (one + step) & 1)) origins |= uint64_t(1) << (one + step);
            }
        } else {
            // These men move the same way in both directions, so the squares they reach from here
            // are the squares they came from. Occupied ones are dropped because the move was no
            // capture.
            origins = attacksOf(man, to, board.occupied) & ~board.occupied;
        }
        const uint32_t rest = position - (uint32_t(to) << (6 * i));
        while (origins) {
            const int32_t from = __builtin_ctzll(origins);
            origins &= origins - 1;
            out[count++] = rest + (uint32_t(from) << (6 * i));
        }
    }
    return count;
}

void solve(RetroTable* table) {
    const int32_t men = int32_t(table->men.size());
    const uint32_t size = uint32_t(1) << (6 * men);
    // Bucket p holds positions decided in p plies. Work at MAX_PLY may still add to the bucket
    // after it, hence the extra slot.
    std::vector<std::vector<uint32_t>> buckets(MAX_PLY + 2);
    ExitTables exits{&table->men, {}, {}};
    for (int32_t side = 0; side < 2; side++) {
        table->value[side].assign(size, RETRO_ILLEGAL);
    }
    for (int32_t side = 0; side < 2; side++) {
        for (uint32_t position = 0; position < size; position++) {
            const Board board = boardOf(table->men, position);
            if (!isLegal(board, side)) continue;
            int16_t& value = table->value[side][position];
            int32_t inTable, legal;
            const int32_t exitBest = bestExitValue(&exits, board, side, &inTable, &legal);
            if (legal == 0) {
                // No legal move: mate when in check, otherwise stalemate, which stays 0 and needs
                // no bucket.
                value = kingAttacked(board, side, board.occupied) ? int16_t(-RETRO_MATE) : 0;
                if (value != 0) buckets[0].push_back(entryOf(side, position));
                continue;
            }
            if (inTable > MOVES_LEFT) {
                fprintf(stderr, "tbgen: too many moves\n");
                exit(2);
            }
            int32_t state = inTable;
            if (exitBest > 0) {
                state |= HAS_EXIT_WIN;
                // Only queued, not set: a win inside the table may turn out shorter. An exit value
                // of 29995 waits in bucket 5.
                buckets[size_t(RETRO_MATE - exitBest)].push_back(PENDING | entryOf(side, position));
            } else if (exitBest == 0) {
                state |= CAN_DRAW;
            }
            value = int16_t(UNRESOLVED + state);
            if (exitBest == 0 && inTable == 0) {
                value = 0;
            } else if (exitBest > INT16_MIN && exitBest < 0 && inTable == 0) {
                // Every move leaves the table and loses, so the best exit value is already final.
                value = int16_t(exitBest);
                buckets[size_t(RETRO_MATE + exitBest)].push_back(entryOf(side, position));
            }
        }
    }
    for (int32_t ply = 0; ply <= MAX_PLY; ply++) {
        for (size_t e = 0; e < buckets[size_t(ply)].size(); e++) {
            const uint32_t entry = buckets[size_t(ply)][e];
            const int32_t side = int32_t(entry >> 30 & 1);
            const uint32_t position = entry & 0x3FFFFFFF;
            int16_t& value = table->value[side][position];
            if (entry & PENDING) {
                // The skip also keeps a position from being expanded twice, which would lower the
                // move counts of its predecessors twice.
                if (!isUnresolved(value)) continue; // a shorter win came first
                value = int16_t(RETRO_MATE - ply);
            }
            // Positions one move before: the other side moved a man here.
            // Their entries are fetched together, ahead of their use.
            const int32_t mover = 1 - side;
            uint32_t before[128];
            const int32_t count = predecessorsOf(table->men, position, mover, before);
            for (int32_t k = 0; k < count; k++) {
                __builtin_prefetch(&table->value[mover][before[k]], 1);
            }
            for (int32_t k = 0; k < count; k++) {
                int16_t& previous = table->value[mover][before[k]];
                // Drops illegal predecessors as well as those already decided.
                if (!isUnresolved(previous)) continue;
                if (value < 0) {
                    // One losing reply is enough to win. Buckets are walked in rising order, so
                    // the first one found gives the shortest mate: a loss at ply 4 makes this
                    // 29995.
                    previous = int16_t(RETRO_MATE - ply - 1);
                    buckets[size_t(ply + 1)].push_back(entryOf(mover, before[k]));
                    continue;
                }
                previous--; // one move fewer that does not lose
                const int32_t state = previous - UNRESOLVED;
                // With a drawing exit the position can no longer lose, and with a winning one its
                // pending entry will set it.
                if ((state & MOVES_LEFT) != 0 || (state & (CAN_DRAW | HAS_EXIT_WIN))) continue;
                // Every move loses: as late as the slowest loss.
                int32_t inTable, legal;
                // The state does not record how long losing exits last, so they are worked out
                // again here.
                const int32_t exitBest =
                    bestExitValue(&exits, boardOf(table->men, before[k]), mover, &inTable, &legal);
                int32_t lossPly = ply + 1;
                // The loser picks the longest defence. If the last inside move loses at ply 6 and
                // the best exit is -29990, the loss comes at ply 10.
                if (exitBest > INT16_MIN) lossPly = std::max(lossPly, RETRO_MATE + exitBest);
                previous = int16_t(-(RETRO_MATE - lossPly));
                buckets[size_t(lossPly)].push_back(entryOf(mover, before[k]));
            }
        }
    }
    for (int32_t side = 0; side < 2; side++) {
        for (int16_t& value : table->value[side]) {
            // Neither a win nor a forced loss reached these positions, so they are draws.
            if (isUnresolved(value)) value = 0;
        }
    }
}

} // namespace

const RetroTable& solveRetroTable(const std::vector<RetroMan>& others) {
    const std::string key = keyOf(others);
    auto found = solvedTables.find(key);
    if (found != solvedTables.end()) return *found->second;
    auto table = std::make_unique<RetroTable>();
    // The kings go first because men 0 and 1 are taken as the kings throughout.
    table->men = {{'K', 0}, {'K', 1}};
    table->men.insert(table->men.end(), others.begin(), others.end());
    solve(table.get());
    return *(solvedTables[key] = std::move(table));
}
