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
// Resizes the block cache to the given number of megabytes.
int32_t setTablebaseCacheSize(int32_t megabytes);
// TABLEBASE_NO_RESULT, 0 for a draw, or a mate score counted from the
// position (a win in n moves 30001 - 2n, a loss in n moves 2n - 30000).
int32_t probeTablebase(const Position* position);
// Module self-test; returns 0.
int32_t testTablebaseModule();

#endif
