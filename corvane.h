// Corvane: program-wide types and constants shared by every module.
//
// Records here are plain and trivially copyable: a Position and a
// SearchContext are copied whole. Fields that other threads read while one
// thread writes them are plain fields accessed through std::atomic_ref with
// relaxed ordering; 64-bit ones are alignas(8) so that the 32-bit build keeps
// them lock-free.
#ifndef CORVANE_H
#define CORVANE_H

#include <cstddef>
#include <cstdint>
#include <cinttypes>
#include <atomic>

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "0.1"
#endif

// Relaxed access to a plain field that another thread reads or writes.
template <typename T> inline T loadRelaxed(T& field) {
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}
template <typename T> inline void storeRelaxed(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

typedef uint64_t Bitboard;
typedef uint32_t Move;

// ---------------------------------------------------------------- squares

enum : int32_t {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8
};

constexpr int32_t NO_SQUARE = -1;

constexpr int32_t fileOf(int32_t square) { return square & 7; }
constexpr int32_t rankOf(int32_t square) { return square >> 3; }
constexpr int32_t makeSquare(int32_t file, int32_t rank) { return rank * 8 + file; }

// ---------------------------------------------------------------- colours and pieces

constexpr int32_t WHITE = 0;
constexpr int32_t BLACK = 1;

// A piece code is its type plus the colour in bit 0.
constexpr int32_t NO_PIECE = 0;
constexpr int32_t KING = 4;
constexpr int32_t ROOK = 6;
constexpr int32_t KNIGHT = 8;
constexpr int32_t BISHOP = 10;
constexpr int32_t PAWN = 12;
constexpr int32_t QUEEN = 14;

constexpr int32_t WHITE_KING = KING, BLACK_KING = KING + 1;
constexpr int32_t WHITE_ROOK = ROOK, BLACK_ROOK = ROOK + 1;
constexpr int32_t WHITE_KNIGHT = KNIGHT, BLACK_KNIGHT = KNIGHT + 1;
constexpr int32_t WHITE_BISHOP = BISHOP, BLACK_BISHOP = BISHOP + 1;
constexpr int32_t WHITE_PAWN = PAWN, BLACK_PAWN = PAWN + 1;
constexpr int32_t WHITE_QUEEN = QUEEN, BLACK_QUEEN = QUEEN + 1;

constexpr int32_t pieceType(int32_t code) { return code & 0xe; }
constexpr int32_t pieceColor(int32_t code) { return code & 1; }

// ---------------------------------------------------------------- castling

constexpr uint8_t CASTLE_WHITE_SHORT = 1;
constexpr uint8_t CASTLE_WHITE_LONG = 2;
constexpr uint8_t CASTLE_BLACK_SHORT = 4;
constexpr uint8_t CASTLE_BLACK_LONG = 8;

// ---------------------------------------------------------------- moves

// Bits 0-5 from, 6-11 to, 12-15 promotion type (white code of the type, 0
// none), 16-31 a signed 16-bit value (ordering value, score, or the moving
// piece code in killer slots). From == to is the null move.
constexpr Move NO_MOVE = 1600; // a1-b4: no piece can make it

// ---------------------------------------------------------------- scores

constexpr int32_t MATE_VALUE = 30000;
constexpr int32_t MATE_THRESHOLD = 29500;
// Scores at or beyond this magnitude are mate scores to the search: the
// transposition table stores them relative to the node, and the selective
// rules do not guess with them.
constexpr int32_t MATE_SCORE_LIMIT = 29900;

// ---------------------------------------------------------------- packed scores

// A packed score holds opening + endgame * 65536 in one int32. The arithmetic
// runs in uint32_t so that negative halves wrap as two's complement.
constexpr int32_t packScore(int32_t opening, int32_t endgame) {
    return (int32_t)((uint32_t)opening + ((uint32_t)endgame << 16));
}

// The low 16 bits as a signed number.
constexpr int32_t getOpeningScore(int32_t score) {
    return (int16_t)(uint16_t)(uint32_t)score;
}

// Adding 32768 undoes the borrow that a negative opening half leaves in the
// high half; the shift is arithmetic.
constexpr int32_t getEndgameScore(int32_t score) {
    return (int32_t)((uint32_t)score + 32768u) >> 16;
}

// ---------------------------------------------------------------- limits

constexpr int32_t MAX_PLY_RECORDS = 66;       // ply records and PV entries
constexpr int32_t KEY_HISTORY_GAME = 100;     // key-history entries before the root
constexpr int32_t KEY_HISTORY_SIZE = 166;     // 100 game entries + one per ply
constexpr int32_t MAX_MOVES = 250;            // capacity of a staged move list
constexpr int32_t MAX_ATTACK_SETS = 16;       // men of one side with attack sets
constexpr int32_t MAX_SEARCH_THREADS = 4;
// Fields that different threads write are kept this far apart.
constexpr int32_t CACHE_LINE_SIZE = 64;

// ---------------------------------------------------------------- Position

struct Position {
    int32_t piece[64];
    int32_t activeColor;
    uint8_t castlingRights;
    int32_t enPassantSquare;
    int32_t moveNumber;
    int32_t halfMoveClock;
    Bitboard allPieces;
    Bitboard piecesOfColor[2];
    Bitboard piecesOfCode[16];
    int32_t kingSquare[2];
    int32_t pieceCount[2];
    int32_t pawnCount[2];
    uint32_t materialSignature;
    int32_t phaseWeight;
    int32_t phase;
    int32_t pieceSquareBalance;
    uint64_t hashValue;
    uint64_t pawnHashValue;
};

// ---------------------------------------------------------------- transposition table

struct HashEntry {
    alignas(8) uint64_t keyCheck; // key XOR data
    alignas(8) uint64_t data;
};

// The used-entry count, written by the stores of every search thread, has a
// cache line of its own, so that it does not evict the fields that every
// probe reads (entries, indexMask, date) from the other threads' caches.
struct HashTable {
    HashEntry* entries;
    alignas(8) uint64_t entryCount;
    alignas(CACHE_LINE_SIZE) uint64_t usedCount;
    alignas(CACHE_LINE_SIZE) uint64_t indexMask;
    int32_t bits;
    uint8_t date;
};

constexpr int32_t BOUND_UPPER = 0;
constexpr int32_t BOUND_EXACT = 1;
constexpr int32_t BOUND_LOWER = 2;

// The entry words are read and written atomically by several threads; on
// the 32-bit build they must still be lock-free and aligned for that.
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);
static_assert(alignof(HashEntry) >= std::atomic_ref<uint64_t>::required_alignment);

// ---------------------------------------------------------------- search context

struct PawnStructureEntry;
struct KingShelterEntry;
struct SearchContext;

typedef void (*SearchEventCallback)(int32_t event, SearchContext* context);

constexpr int32_t EVENT_SEARCH_FINISHED = 1;
constexpr int32_t EVENT_NEW_PV = 3;
constexpr int32_t EVENT_CURRENT_MOVE = 4;
constexpr int32_t EVENT_STATISTICS = 5;

constexpr int32_t SLOT_RUNNING = 0;
constexpr int32_t SLOT_STOPPING = 1;
constexpr int32_t SLOT_FINISHED = 3;

struct PlyRecord {
    Move killerMoves[4];
    Move move;
    uint8_t givesCheck;
    int32_t capturedPiece;
    int32_t restorePiece[2];
    int32_t savedEnPassantSquare;
    int32_t restoreSquare[2];
    int32_t savedKingSquare;
    uint8_t savedCastlingRights;
    int32_t savedHalfMoveClock;
    Bitboard savedOccupancy[3];
    uint64_t savedHashValue;
    uint64_t savedPawnHashValue;
    int32_t savedPieceSquareBalance;
    int32_t staticEval;
    uint8_t staticEvalValid;
};

struct PrincipalVariation {
    uint16_t moves[MAX_PLY_RECORDS];
    int32_t length;
};

// Cache-line aligned: the fields that a thread writes at every node (ply,
// position) never share a line with those that the thread of the slot
// before it reads at every node (state, terminate, callback).
struct alignas(CACHE_LINE_SIZE) SearchContext {
    int32_t ply;
    int32_t iterationDepth;
    int32_t selDepth;
    int32_t rootMoveCount;
    int32_t currentMoveNumber;
    Move currentMove;
    Move bestMove;
    Position position;
    Position startPosition;
    PlyRecord plies[MAX_PLY_RECORDS];
    PrincipalVariation pv;
    int32_t pvValue;
    HashTable* hashTable;
    PawnStructureEntry* pawnCache;
    KingShelterEntry* kingShelterCache;
    uint64_t keyHistory[KEY_HISTORY_SIZE];
    alignas(8) uint64_t nodeCount;       // summed by the reporter: atomic_ref
    uint16_t* historyTables[3];          // values, tries, successes
    int64_t startTime;
    int64_t timeTarget;
    int64_t timeLimit;
    int32_t depthLimit;                  // the last iteration; 0: none
    uint64_t nodeLimit;                  // nodes of all threads; 0: none
    int64_t endTime;
    int64_t currentTime;
    int64_t startClock;
    int64_t endClock;
    alignas(8) uint64_t tbHits;
    SearchEventCallback callback;
    int32_t state;
    int32_t drawValue[2];
    uint8_t easyMove;
    uint8_t bestMoveChanged;
    uint8_t terminate;                   // atomic_ref
    uint8_t ponderMode;                  // atomic_ref
    uint8_t timeUp;                      // atomic_ref (slot 0)
    uint8_t unstable;                    // atomic_ref (slot 0)
    int32_t previousIterationValue;
    int32_t previousMoveValue;
    alignas(8) uint64_t infoLineCount;
    int32_t threadIndex;
};

// ---------------------------------------------------------------- staged move list

struct AttackSet {
    int32_t square;
    Bitboard attacks;
};

struct StagedMoveList {
    Position* position;
    PlyRecord* plyRecord;
    Move hashMove;
    Move moves[MAX_MOVES];
    Move deferredMoves[MAX_MOVES];
    uint8_t killerUsed[4];
    AttackSet attackSets[MAX_ATTACK_SETS];
    int32_t count;
    int32_t nextIndex;
    int32_t deferredCount;
    int32_t stageIndex;
    int32_t attackSetCount;
    uint16_t* historyTable;
};

// ---------------------------------------------------------------- command line

struct CommandLineOptions {
    uint8_t moduleTest;
    uint8_t uciMode;
    uint8_t evaluationOnly;
    const char* testSuiteFile;
    const char* bookFile;
    const char* tablebasePath;
};

extern CommandLineOptions commandLineOptions;

// Square distance tables, built at start before any module initialiser.
extern int32_t fileDistance[64][64];
extern int32_t rankDistance[64][64];
extern int32_t distance[64][64];
extern int32_t taxicabDistance[64][64];
extern int32_t castlingRightsOfColor[2];
extern int32_t historyPieceOffset[16];

#endif
