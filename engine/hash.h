// Hash: the transposition table.
//
// An entry is two 64-bit words, keyCheck = key XOR data and data; threads
// read and write them as independent relaxed atomic words without locks, so
// an entry whose words come from two different writes fails the key test.
// The data word holds value (bits 0-15, signed), depth (16-23, signed),
// moveDepth (24-31, signed), move (32-47), date (48-55) and bound (56-63).
#ifndef CORVANE_ENGINE_HASH_H
#define CORVANE_ENGINE_HASH_H

#include "corvane.h"

// The data word of an empty entry: value 30000, depth -128, moveDepth -128,
// move NO_MOVE, date 0, bound BOUND_UPPER.
constexpr uint64_t EMPTY_HASH_ENTRY_DATA = 0x0000064080807530ULL;
// Largest number of index bits of a table.
constexpr int32_t MAX_HASH_TABLE_BITS = 56;
// Sizes of sharedHashTable in megabytes that the "Hash" option offers; the
// table has the default size from start-up on.
constexpr int32_t DEFAULT_HASH_MB = 16;
constexpr int32_t MIN_HASH_MB = 8;
constexpr int32_t MAX_HASH_MB = 4096;

// The table of all search threads (built by the Coordination initialiser).
// The small table of contexts set up outside the search threads,
// defaultHashTable, lives with the context set-up (board/position.h).
extern HashTable sharedHashTable;

// No array yet: entries NULL, entryCount 0, usedCount 0.
void constructHashTable(HashTable* table);
// Gives the table 2^bits + 3 entries (bits clamped to 0..56), not cleared:
// callers follow with resetHashTable. The new array is allocated before the
// old one is freed; when the allocation fails, one "###" line is reported,
// the old array and size stay, and a table that had no array gets a minimal
// static one of 4 entries, so it is always usable. Returns 0, or -1 when
// the requested size could not be allocated.
int32_t setHashTableSize(HashTable* table, int32_t bits);
// Writes the empty entry into every entry; date 0, usedCount 0.
void resetHashTable(HashTable* table);
// The number of index bits of a table of the given size: the largest c with
// 16 * 2^c <= megabytes * 2^20 (0 below 16 bytes), at most 56.
int32_t getHashTableBitsForMb(uint32_t megabytes);
// Resizes and clears sharedHashTable for the given number of megabytes.
// Returns the result of setHashTableSize.
int32_t setHashTableSizeMb(uint32_t megabytes);
// Builds and clears defaultHashTable (board/position.h) with 14 index
// bits. Returns 0.
int32_t initDefaultHashTable();

// Stores a search result; value already adjusted with adjustMateScoreForStore.
void storeHashEntry(HashTable* table, uint64_t key, int32_t value, int32_t depth, Move move,
                    int32_t bound);
// The entry that matches the key, with its date refreshed, or NULL.
HashEntry* probeHashEntry(HashTable* table, uint64_t key);
// Starts loading the key's bucket into the cache, so that a probe or store
// of the key soon after need not wait for memory. Changes nothing else. A
// bucket starts at any entry, so its four entries mostly span two cache
// lines: both are fetched.
inline void prefetchHashBucket(const HashTable* table, uint64_t key) {
    const HashEntry* bucket = table->entries + (key & table->indexMask);
    __builtin_prefetch(bucket);
    __builtin_prefetch(bucket + 3);
}
// The same lookup for the searches: true on a hit, with the data word that
// passed the key test (date refreshed) in *data. Another thread may rewrite
// the entry at any time, so the searches take every field from this word
// rather than reading the entry again.
bool lookUpHashEntry(HashTable* table, uint64_t key, uint64_t* data);

uint64_t packHashEntryData(int32_t value, int32_t depth, int32_t moveDepth, Move move,
                           int32_t date, int32_t bound);

// Field readers of a data word, and of an entry (one atomic read of its data
// word). An entry found by a probe can be overwritten by another thread at
// any time: read its data word once and take all fields from that word.
uint64_t getHashEntryData(const HashEntry* entry);
int32_t getHashEntryValue(uint64_t data);
int32_t getHashEntryDepth(uint64_t data);
int32_t getHashEntryMoveDepth(uint64_t data);
Move getHashEntryMove(uint64_t data);
int32_t getHashEntryDate(uint64_t data);
int32_t getHashEntryBound(uint64_t data);
int32_t getHashEntryValue(const HashEntry* entry);
int32_t getHashEntryDepth(const HashEntry* entry);
int32_t getHashEntryMoveDepth(const HashEntry* entry);
Move getHashEntryMove(const HashEntry* entry);
int32_t getHashEntryDate(const HashEntry* entry);
int32_t getHashEntryBound(const HashEntry* entry);

// Mate scores: root-relative to node-relative (store) and back (load).
int32_t adjustMateScoreForStore(int32_t value, int32_t ply);
int32_t adjustMateScoreByPly(int32_t value, int32_t ply);

// Module self-test; returns 0.
int32_t testHashModule();

#endif
