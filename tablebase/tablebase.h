// Tablebase: the module interface the rest of the program uses: the probe,
// registration from a directory list, the block cache size and the
// module's initialiser and self-test.
#ifndef CORVANE_TABLEBASE_TABLEBASE_H
#define CORVANE_TABLEBASE_TABLEBASE_H

#include "corvane.h"

// The probe's answer when no table or no value applies.
constexpr int32_t TABLEBASE_NO_RESULT = 0x8000;

// 1 while registered tables can be probed (atomic_ref, relaxed).
extern uint8_t tablebasesAvailable;

// The tablebase lock; registration when the -e switch gave a path. Returns 0
// or the result of the registration.
int32_t initTablebaseModule();
// Registers the tables found in the directory list and sets up a 4 MB block
// cache. Returns 0, or -1 when nothing was registered or the cache failed.
int32_t initializeTablebases(const char* pathList);
// Resizes the block cache to the given number of megabytes (0 on success,
// -1 when the memory cannot be allocated, -2 for 0 megabytes).
int32_t setTablebaseCacheSize(int32_t megabytes);
// TABLEBASE_NO_RESULT, 0 for a draw, or a mate score counted from the
// position (a win in n moves 30001 - 2n, a loss in n moves 2n - 30000).
int32_t probeTablebase(const Position* position);
// Module self-test; returns 0.
int32_t testTablebaseModule();

// ---------------------------------------------------------------- parts of the probe

// A registered extent of the side exists (one-file tables: side 0).
bool isTablebaseRegistered(int32_t id, int32_t side);
// The entry's value (TablebaseValue): 0 a draw; 1 to 32766: the side to move
// mates in 32767 - v moves; -32766 to -1: it is mated in v + 32766 moves;
// 32767 (TABLEBASE_NO_VALUE) no value.
int32_t readTablebaseEntry(int32_t id, int32_t side, uint64_t index);
// The value of a one-byte entry.
int32_t oneByteTablebaseValue(int32_t byte);
// The probe's score of a value, TABLEBASE_NO_RESULT for no value and for
// values off the scale.
int32_t tablebaseValueScore(int32_t value);
// a <= 0: mated in -a moves, -2a - 30000; a > 0: mates in a moves, 30001 - 2a.
int32_t tablebaseValueToScore(int32_t a);
// The squares of the set, highest first, stored from squares[*count] on.
void bitboardToSquareList(const Bitboard* set, int32_t* count, int32_t* squares);
// The self-test probes: bishop and knight, rook.
void testTablebaseKbnk();
void testTablebaseKrk();

#endif
