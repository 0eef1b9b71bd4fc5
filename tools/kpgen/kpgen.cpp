// kpgen: retrograde generator of the king-and-pawn bitbase.
//
// It solves, class by class in the order in which they depend on each other,
// every material class a king-and-pawn position can reach: bare kings, one
// man against a bare king, pawn against pawn, a piece against a pawn, and the
// ten pairs of pieces. Moves that keep the material stay in the class; a
// capture or a promotion leads into a class solved before. Mate is a loss,
// stalemate a draw; there is no castling and no fifty-move rule.
//
// Each class is solved by retrograde analysis with move counters: first
// every position is valued as far as its moves out of the class, its mates
// and stalemates decide it; then pass after pass, each position decided in
// the last pass visits its predecessors through unmoves: a lost position
// makes them won, a won one takes one from their counters of moves not yet
// known to lose, and a counter that reaches 0 makes a loss. What is left
// undecided is a draw.
//
// A double step beside an enemy pawn gives a position with an en-passant
// right. The table does not store such positions; they are valued from their
// own moves, the capture included.
//
// Usage: kpgen [--verify] [--output FILE] [--compare FILE]
//   --verify   checks every class once it is solved: each position's value
//              is the best over its successors, each win or loss rests only
//              on successors decided in earlier passes or classes, and in a
//              class with men of one kind on both sides a position and its
//              colour-exchanged twin agree;
//   --output   writes the bitbase (153,664 little-endian 64-bit words), not
//              when the verification was asked for and failed;
//   --compare  compares the bitbase byte for byte with a file.
// The exit status is 0 when everything asked for succeeded.
#include "tools/kpgen/board.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kpgen {
namespace {

// Outcomes for the side to move.
constexpr int WIN = 1;
constexpr int DRAW = 0;
constexpr int LOSS = -1;

// Two-bit codes of the packed class tables and of the bitbase.
int outcomeCode(int outcome) { return outcome == WIN ? 1 : outcome == LOSS ? 2 : 0; }
int codeOutcome(int code) { return code == 1 ? WIN : code == 2 ? LOSS : DRAW; }

// ---------------------------------------------------------------- classes

// A class: the kinds of the white and the black man (NONE when absent). It is
// stored with the stronger man for White; the other colouring is read
// through the colour-exchanged position. Positions with a pawn are folded to
// the white king on files a-d, those without to the white king in the
// triangle a1-d1-d4 (eight symmetries). Index, for each side to move:
// king code, black king square, then the squares of the men present.
struct ClassTable {
    int8_t whiteMan;
    int8_t blackMan;
    bool hasPawn;
    bool solved;
    uint32_t perSide;
    uint32_t size;
    std::vector<uint8_t> packed; // four two-bit codes per byte
    char name[8];
};

ClassTable classes[6][6]; // [whiteMan][blackMan], whiteMan >= blackMan

int8_t triangleCode[64];
int8_t triangleSquare[10];

int transposeSquare(int s) { return ((s & 7) << 3) | (s >> 3); }

void initSquareCodes() {
    int count = 0;
    for (int s = 0; s < 64; s++) {
        triangleCode[s] = -1;
        if (fileOf(s) <= 3 && rankOf(s) <= fileOf(s)) {
            triangleCode[s] = (int8_t)count;
            triangleSquare[count++] = (int8_t)s;
        }
    }
}

int halfBoardCode(int s) { return rankOf(s) * 4 + fileOf(s); }
int halfBoardSquare(int code) { return (code / 4) * 8 + code % 4; }

void initClass(int whiteMan, int blackMan) {
    static const char letters[] = " PNBRQ";
    ClassTable& c = classes[whiteMan][blackMan];
    c.whiteMan = (int8_t)whiteMan;
    c.blackMan = (int8_t)blackMan;
    c.hasPawn = whiteMan == PAWN || blackMan == PAWN;
    c.solved = false;
    c.perSide = c.hasPawn ? 32 * 64 : 10 * 64;
    if (whiteMan != NONE) c.perSide *= 64;
    if (blackMan != NONE) c.perSide *= 64;
    c.size = 2 * c.perSide;
    int n = 0;
    c.name[n++] = 'K';
    if (whiteMan != NONE) c.name[n++] = letters[whiteMan];
    c.name[n++] = 'K';
    if (blackMan != NONE) c.name[n++] = letters[blackMan];
    c.name[n] = 0;
}

uint32_t rawIndex(const ClassTable& c, int toMove, int kingCode, const int* s) {
    uint32_t index = (uint32_t)kingCode * 64 + (uint32_t)s[BLACK_KING_SLOT];
    if (c.whiteMan != NONE) index = index * 64 + (uint32_t)s[WHITE_MAN_SLOT];
    if (c.blackMan != NONE) index = index * 64 + (uint32_t)s[BLACK_MAN_SLOT];
    return (uint32_t)toMove * c.perSide + index;
}

// The index of the board's symmetry class. Without pawns, a white king on
// the diagonal a1-d4 leaves two images; the smaller index is the one stored.
uint32_t canonicalIndex(const ClassTable& c, const Board& b) {
    int s[4];
    const int king = b.square[WHITE_KING_SLOT];
    int flip = (king & 4) ? 7 : 0;
    if (!c.hasPawn && (king & 32)) flip |= 56;
    for (int slot = 0; slot < 4; slot++) s[slot] = b.square[slot] < 0 ? 0 : b.square[slot] ^ flip;
    if (c.hasPawn) return rawIndex(c, b.toMove, halfBoardCode(s[WHITE_KING_SLOT]), s);
    const int k = s[WHITE_KING_SLOT];
    if (rankOf(k) > fileOf(k)) {
        for (int slot = 0; slot < 4; slot++) s[slot] = transposeSquare(s[slot]);
        return rawIndex(c, b.toMove, triangleCode[s[WHITE_KING_SLOT]], s);
    }
    uint32_t index = rawIndex(c, b.toMove, triangleCode[k], s);
    if (rankOf(k) == fileOf(k)) {
        for (int slot = 0; slot < 4; slot++) s[slot] = transposeSquare(s[slot]);
        index = std::min(index, rawIndex(c, b.toMove, triangleCode[k], s));
    }
    return index;
}

Board decodeIndex(const ClassTable& c, uint32_t index) {
    Board b;
    b.toMove = (int8_t)(index / c.perSide);
    b.enPassant = -1;
    uint32_t rest = index % c.perSide;
    b.kind[WHITE_KING_SLOT] = KING;
    b.kind[BLACK_KING_SLOT] = KING;
    b.kind[WHITE_MAN_SLOT] = c.whiteMan;
    b.kind[BLACK_MAN_SLOT] = c.blackMan;
    b.square[WHITE_MAN_SLOT] = b.square[BLACK_MAN_SLOT] = -1;
    if (c.blackMan != NONE) {
        b.square[BLACK_MAN_SLOT] = (int8_t)(rest % 64);
        rest /= 64;
    }
    if (c.whiteMan != NONE) {
        b.square[WHITE_MAN_SLOT] = (int8_t)(rest % 64);
        rest /= 64;
    }
    b.square[BLACK_KING_SLOT] = (int8_t)(rest % 64);
    rest /= 64;
    b.square[WHITE_KING_SLOT] =
        (int8_t)(c.hasPawn ? halfBoardSquare((int)rest) : triangleSquare[rest]);
    return b;
}

// Whether a symmetry of the board maps it onto itself: without pawns, when
// every man stands on one long diagonal.
bool isSelfSymmetric(const ClassTable& c, const Board& b) {
    if (c.hasPawn) return false;
    bool main = true, anti = true;
    for (int slot = 0; slot < 4; slot++) {
        int s = b.square[slot];
        if (s < 0) continue;
        main = main && rankOf(s) == fileOf(s);
        anti = anti && rankOf(s) + fileOf(s) == 7;
    }
    return main || anti;
}

Board exchangeColors(const Board& b) {
    Board e;
    auto mirror = [](int s) { return (int8_t)(s < 0 ? -1 : s ^ 56); };
    e.square[WHITE_KING_SLOT] = mirror(b.square[BLACK_KING_SLOT]);
    e.square[BLACK_KING_SLOT] = mirror(b.square[WHITE_KING_SLOT]);
    e.square[WHITE_MAN_SLOT] = mirror(b.square[BLACK_MAN_SLOT]);
    e.square[BLACK_MAN_SLOT] = mirror(b.square[WHITE_MAN_SLOT]);
    e.kind[WHITE_KING_SLOT] = e.kind[BLACK_KING_SLOT] = KING;
    e.kind[WHITE_MAN_SLOT] = b.kind[BLACK_MAN_SLOT];
    e.kind[BLACK_MAN_SLOT] = b.kind[WHITE_MAN_SLOT];
    e.toMove = (int8_t)(1 - b.toMove);
    e.enPassant = mirror(b.enPassant);
    return e;
}

// The outcome of a legal position without en-passant right, read from the
// solved table of its class.
int probeOutcome(const Board& position) {
    Board b = position;
    if (b.kind[WHITE_MAN_SLOT] < b.kind[BLACK_MAN_SLOT]) b = exchangeColors(b);
    const ClassTable& c = classes[b.kind[WHITE_MAN_SLOT]][b.kind[BLACK_MAN_SLOT]];
    if (!c.solved) {
        std::fprintf(stderr, "kpgen: class %s read before it was solved\n", c.name);
        std::exit(2);
    }
    uint32_t index = canonicalIndex(c, b);
    return codeOutcome((c.packed[index >> 2] >> ((index & 3) * 2)) & 3);
}

// ---------------------------------------------------------------- working state of a class

// One word per position of the class being solved: bits 0-7 the counter of
// moves not yet known to lose, bits 8-9 the state (0 open, 1 won, 2 lost,
// 3 stalemate), bits 10-31 the pass that decided a win or loss. Positions
// that cannot occur, and images that are not the stored one, are FIXED.
constexpr uint32_t STATE_SHIFT = 8;
constexpr uint32_t PASS_SHIFT = 10;
constexpr uint32_t STATE_MASK = 3u << STATE_SHIFT;
constexpr uint32_t STALEMATE = 3u << STATE_SHIFT;
constexpr uint32_t FIXED = 0xffffffffu;

std::vector<uint32_t> work;

uint32_t decidedWord(int outcome, uint32_t pass) {
    return ((uint32_t)outcomeCode(outcome) << STATE_SHIFT) | (pass << PASS_SHIFT);
}
int wordOutcome(uint32_t word) {
    uint32_t state = (word & STATE_MASK) >> STATE_SHIFT;
    return state == 1 ? WIN : state == 2 ? LOSS : DRAW;
}
uint32_t wordPass(uint32_t word) { return word >> PASS_SHIFT; }

// How a move to a position with an en-passant right is counted. The position
// differs from its stored twin without the right only by the capture.
enum EnPassantRule {
    EN_PASSANT_AS_TWIN,    // the capture loses or is illegal: the twin's value
    EN_PASSANT_AT_MOST_DRAW, // the capture draws: a draw unless the twin wins
    EN_PASSANT_DECIDED     // the capture wins, or it is the only move: known now
};

struct EnPassantValue {
    EnPassantRule rule;
    int outcome; // for the side to move, when EN_PASSANT_DECIDED
};

EnPassantValue classifyEnPassant(const Board& b) {
    int otherMoves = 0;
    int bestCapture = LOSS - 1;
    forEachMove(b, [&](const Board& next, MoveInfo info) {
        if (info.enPassantCapture) {
            bestCapture = std::max(bestCapture, -probeOutcome(next));
        } else {
            otherMoves++;
        }
    });
    if (bestCapture < LOSS) return {EN_PASSANT_AS_TWIN, DRAW};
    if (otherMoves == 0 || bestCapture == WIN) return {EN_PASSANT_DECIDED, bestCapture};
    if (bestCapture == DRAW) return {EN_PASSANT_AT_MOST_DRAW, DRAW};
    return {EN_PASSANT_AS_TWIN, DRAW};
}

// ---------------------------------------------------------------- solving

struct ClassCounts {
    uint64_t positions, wins, draws, losses;
    uint32_t passes;
};

// Values every position as far as its moves out of the class, its mates and
// stalemates decide it; sets the counters of the others. Returns the
// positions decided (pass 1).
std::vector<uint32_t> initialPass(const ClassTable& c) {
    std::vector<uint32_t> decided;
    for (uint32_t index = 0; index < c.size; index++) {
        Board b = decodeIndex(c, index);
        if (!isLegal(b) || canonicalIndex(c, b) != index) {
            work[index] = FIXED;
            continue;
        }
        int moves = 0;
        uint32_t open = 0;
        bool win = false;
        forEachMove(b, [&](const Board& next, MoveInfo info) {
            moves++;
            int outcome;
            if (info.keepsMaterial) {
                EnPassantValue e{EN_PASSANT_AS_TWIN, DRAW};
                if (next.enPassant >= 0) e = classifyEnPassant(next);
                if (e.rule != EN_PASSANT_DECIDED) {
                    open++;
                    return;
                }
                outcome = e.outcome;
            } else {
                outcome = probeOutcome(next);
            }
            if (outcome == LOSS) win = true;
            if (outcome == DRAW) open++;
        });
        if (moves == 0) {
            work[index] = isInCheck(b) ? decidedWord(LOSS, 1) : STALEMATE;
        } else if (win) {
            work[index] = decidedWord(WIN, 1);
        } else if (open == 0) {
            work[index] = decidedWord(LOSS, 1);
        } else {
            work[index] = open;
        }
        if (wordOutcome(work[index]) != DRAW) decided.push_back(index);
    }
    return decided;
}

// One retrograde pass: the predecessors of the positions decided in the last
// pass. Returns the positions this pass decides.
std::vector<uint32_t> retrogradePass(const ClassTable& c, const std::vector<uint32_t>& last,
                                     uint32_t pass) {
    std::vector<uint32_t> decided;
    for (uint32_t lastIndex : last) {
        const Board b = decodeIndex(c, lastIndex);
        const int outcome = wordOutcome(work[lastIndex]);
        // A position that its diagonal mirror maps onto itself meets every
        // predecessor pair twice, once through each image; one of the two
        // is taken.
        const bool symmetric = isSelfSymmetric(c, b);
        forEachUnmove(b, [&](const Board& p, int origin, bool doubleStep) {
            if (symmetric && rankOf(origin) > fileOf(origin)) return;
            if (doubleStep) {
                int pawn = b.square[manSlot(p.toMove)];
                if (isBesideEnemyPawn(b, pawn, p.toMove)) {
                    Board withRight = b;
                    withRight.enPassant = (int8_t)((origin + pawn) / 2);
                    EnPassantValue e = classifyEnPassant(withRight);
                    if (e.rule == EN_PASSANT_DECIDED) return;
                    if (e.rule == EN_PASSANT_AT_MOST_DRAW && outcome != WIN) return;
                }
            }
            const uint32_t index = canonicalIndex(c, p);
            uint32_t& word = work[index];
            if (word & STATE_MASK) return;
            if (outcome == LOSS) {
                word = decidedWord(WIN, pass);
                decided.push_back(index);
                return;
            }
            // A predecessor that a symmetry maps onto itself has two moves
            // into this position's class for each unmove found here.
            const uint32_t step = !symmetric && isSelfSymmetric(c, p) ? 2 : 1;
            if ((word & 0xff) <= step) {
                if ((word & 0xff) < step) {
                    std::fprintf(stderr, "kpgen: %s: counter below zero at %u\n", c.name, index);
                    std::exit(2);
                }
                word = decidedWord(LOSS, pass);
                decided.push_back(index);
            } else {
                word -= step;
            }
        });
    }
    return decided;
}

uint32_t solveClass(const ClassTable& c) {
    work.assign(c.size, 0);
    std::vector<uint32_t> frontier = initialPass(c);
    uint32_t pass = 1;
    while (!frontier.empty()) {
        pass++;
        frontier = retrogradePass(c, frontier, pass);
    }
    return pass - 1;
}

// ---------------------------------------------------------------- verification

struct Judgement {
    int outcome;
    uint32_t pass; // a win or loss may be decided no earlier than this pass
};

Judgement judgePosition(const ClassTable& c, const Board& b);

// The outcome of a successor and the pass that decided it (0 for other
// classes). A position with an en-passant right is judged from its own
// moves and counts as decided in the pass of the successors that decide it.
Judgement successorJudgement(const ClassTable& c, const Board& next, MoveInfo info) {
    if (!info.keepsMaterial) return {probeOutcome(next), 0};
    if (next.enPassant >= 0) {
        Judgement j = judgePosition(c, next);
        return {j.outcome, j.pass > 0 ? j.pass - 1 : 0};
    }
    uint32_t word = work[canonicalIndex(c, next)];
    return {wordOutcome(word), wordPass(word)};
}

// The best outcome over the moves: a lost successor wins, only won
// successors lose; mate loses, stalemate draws. A win can be decided one pass
// after its earliest lost successor, a loss one pass after its latest
// successor.
Judgement judgePosition(const ClassTable& c, const Board& b) {
    int moves = 0;
    bool anyDraw = false;
    bool anyLoss = false;
    uint32_t earliestLoss = UINT32_MAX;
    uint32_t latestWin = 0;
    forEachMove(b, [&](const Board& next, MoveInfo info) {
        moves++;
        Judgement j = successorJudgement(c, next, info);
        if (j.outcome == LOSS) {
            anyLoss = true;
            earliestLoss = std::min(earliestLoss, j.pass);
        } else if (j.outcome == DRAW) {
            anyDraw = true;
        } else {
            latestWin = std::max(latestWin, j.pass);
        }
    });
    if (moves == 0) return isInCheck(b) ? Judgement{LOSS, 1} : Judgement{DRAW, 0};
    if (anyLoss) return {WIN, earliestLoss + 1};
    if (anyDraw) return {DRAW, 0};
    return {LOSS, latestWin + 1};
}

// Checks every stored position of the class being solved; returns the
// number of faults and prints the first few. Each stored position stands for
// all its symmetric images, which share its value.
uint64_t verifyClass(const ClassTable& c) {
    uint64_t faults = 0;
    for (uint32_t index = 0; index < c.size; index++) {
        const uint32_t word = work[index];
        if (word == FIXED) continue;
        const Board b = decodeIndex(c, index);
        const Judgement j = judgePosition(c, b);
        const int outcome = wordOutcome(word);
        const bool decidedInTime = outcome == DRAW || wordPass(word) >= j.pass;
        // With men of one kind on both sides, the colour-exchanged position
        // lies in the same class and must read the same.
        const bool twinAgrees =
            c.whiteMan != c.blackMan ||
            wordOutcome(work[canonicalIndex(c, exchangeColors(b))]) == outcome;
        if (outcome != j.outcome || !decidedInTime || !twinAgrees) {
            if (faults < 10) {
                std::printf("  fault in %s at %u: stored %d in pass %u, moves give %d from pass %u\n",
                            c.name, index, outcome, wordPass(word), j.outcome, j.pass);
            }
            faults++;
        }
    }
    return faults;
}

ClassCounts finishClass(ClassTable& c, uint32_t passes) {
    ClassCounts counts{0, 0, 0, 0, passes};
    c.packed.assign((c.size + 3) / 4, 0);
    for (uint32_t index = 0; index < c.size; index++) {
        const uint32_t word = work[index];
        if (word == FIXED) continue;
        const int outcome = wordOutcome(word);
        counts.positions++;
        if (outcome == WIN) counts.wins++;
        if (outcome == DRAW) counts.draws++;
        if (outcome == LOSS) counts.losses++;
        c.packed[index >> 2] |= (uint8_t)(outcomeCode(outcome) << ((index & 3) * 2));
    }
    c.solved = true;
    return counts;
}

// ---------------------------------------------------------------- the bitbase

constexpr uint32_t BITBASE_WORDS = 153664;
constexpr int MISSING_PAWN = 56;

// Entry of the normalised position: the side to move is White, its king on
// files a-d; a pawn square of 56 means no pawn. Positions that cannot occur
// read 0.
int bitbaseEntry(int king, int otherKing, int pawn, int otherPawn) {
    Board b;
    b.square[WHITE_KING_SLOT] = (int8_t)king;
    b.square[BLACK_KING_SLOT] = (int8_t)otherKing;
    b.square[WHITE_MAN_SLOT] = (int8_t)(pawn == MISSING_PAWN ? -1 : pawn);
    b.square[BLACK_MAN_SLOT] = (int8_t)(otherPawn == MISSING_PAWN ? -1 : otherPawn);
    b.kind[WHITE_KING_SLOT] = b.kind[BLACK_KING_SLOT] = KING;
    b.kind[WHITE_MAN_SLOT] = pawn == MISSING_PAWN ? NONE : PAWN;
    b.kind[BLACK_MAN_SLOT] = otherPawn == MISSING_PAWN ? NONE : PAWN;
    b.toMove = WHITE;
    b.enPassant = -1;
    if (!isLegal(b)) return 0;
    return outcomeCode(probeOutcome(b));
}

std::vector<uint8_t> buildBitbase() {
    std::vector<uint64_t> words(BITBASE_WORDS, 0);
    for (int otherPawn = 8; otherPawn <= MISSING_PAWN; otherPawn++) {
        for (int pawn = 8; pawn <= MISSING_PAWN; pawn++) {
            for (int otherKing = 0; otherKing < 64; otherKing++) {
                uint64_t word = 0;
                for (int code = 0; code < 32; code++) {
                    uint64_t entry =
                        (uint64_t)bitbaseEntry(halfBoardSquare(code), otherKing, pawn, otherPawn);
                    word |= entry << (2 * code);
                }
                words[otherKing + 64 * (pawn - 8) + 3136 * (otherPawn - 8)] = word;
            }
        }
    }
    std::vector<uint8_t> bytes(BITBASE_WORDS * 8);
    for (uint32_t i = 0; i < BITBASE_WORDS; i++) {
        for (int k = 0; k < 8; k++) bytes[i * 8 + k] = (uint8_t)(words[i] >> (8 * k));
    }
    return bytes;
}

bool writeFile(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// 0 when the file holds exactly the bytes; prints what differs otherwise.
int compareFile(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::printf("cannot read %s\n", path);
        return 1;
    }
    std::vector<uint8_t> stored(bytes.size() + 1);
    size_t count = std::fread(stored.data(), 1, stored.size(), file);
    std::fclose(file);
    if (count != bytes.size()) {
        std::printf("%s holds %zu bytes, the table has %zu\n", path, count, bytes.size());
        return 1;
    }
    for (size_t i = 0; i < bytes.size(); i++) {
        if (stored[i] != bytes[i]) {
            std::printf("%s differs from the table first at byte %zu\n", path, i);
            return 1;
        }
    }
    std::printf("%s equals the table\n", path);
    return 0;
}

// Classes in the order of their dependencies: captures and promotions lead
// only into classes listed before.
const int SOLVING_ORDER[21][2] = {
    {NONE, NONE},     {KNIGHT, NONE},   {BISHOP, NONE},   {ROOK, NONE},    {QUEEN, NONE},
    {PAWN, NONE},     {KNIGHT, KNIGHT}, {BISHOP, KNIGHT}, {BISHOP, BISHOP}, {ROOK, KNIGHT},
    {ROOK, BISHOP},   {ROOK, ROOK},     {QUEEN, KNIGHT},  {QUEEN, BISHOP}, {QUEEN, ROOK},
    {QUEEN, QUEEN},   {KNIGHT, PAWN},   {BISHOP, PAWN},   {ROOK, PAWN},    {QUEEN, PAWN},
    {PAWN, PAWN},
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run(int argc, char** argv) {
    bool verify = false;
    const char* outputPath = nullptr;
    const char* comparePath = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--verify") == 0) {
            verify = true;
        } else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
            outputPath = argv[++i];
        } else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc) {
            comparePath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: kpgen [--verify] [--output FILE] [--compare FILE]\n");
            return 2;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    initAttackTables();
    initSquareCodes();
    for (int whiteMan = NONE; whiteMan <= QUEEN; whiteMan++) {
        for (int blackMan = NONE; blackMan <= whiteMan; blackMan++) initClass(whiteMan, blackMan);
    }

    std::printf("%-6s %10s %10s %10s %10s %7s %8s\n", "class", "positions", "wins", "draws",
                "losses", "passes", "seconds");
    uint64_t faults = 0;
    for (const auto& pair : SOLVING_ORDER) {
        const auto classStart = std::chrono::steady_clock::now();
        ClassTable& c = classes[pair[0]][pair[1]];
        uint32_t passes = solveClass(c);
        if (verify) faults += verifyClass(c);
        ClassCounts n = finishClass(c, passes);
        std::printf("%-6s %10" PRIu64 " %10" PRIu64 " %10" PRIu64 " %10" PRIu64 " %7u %8.2f\n",
                    c.name, n.positions, n.wins, n.draws, n.losses, n.passes,
                    secondsSince(classStart));
        std::fflush(stdout);
    }
    std::vector<uint32_t>().swap(work);
    std::printf("(positions counted once per symmetry class, both sides to move; wins, draws "
                "and losses for the side to move)\n");

    const std::vector<uint8_t> bytes = buildBitbase();
    int status = 0;
    if (verify) {
        std::printf("verification: %" PRIu64 " faults\n", faults);
        if (faults) status = 1;
    }
    if (outputPath && status != 0) {
        std::printf("%s not written: the verification failed\n", outputPath);
    } else if (outputPath) {
        if (writeFile(outputPath, bytes)) {
            std::printf("wrote %s (%zu bytes)\n", outputPath, bytes.size());
        } else {
            std::printf("cannot write %s\n", outputPath);
            status = 1;
        }
    }
    if (comparePath && compareFile(comparePath, bytes) != 0) status = 1;
    std::printf("run time %.1f s\n", secondsSince(start));
    return status;
}

} // namespace
} // namespace kpgen

int main(int argc, char** argv) { return kpgen::run(argc, argv); }
