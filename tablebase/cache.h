// Tablebase: the block cache. Every value the probe reads comes from an
// 8192-byte block of a table file held here: one piece of heap memory cut
// into blocks, shared by all tables and sides, reused by least-recent use.
// A miss opens the extent file when it is not open yet and reads the block
// raw or through the compressed-file reader and the block decoder.
//
// Layout of the memory: cacheBlockCount headers of CACHE_HEADER_BYTES, then
// as many data areas of CACHE_DATA_BYTES, in the same order; the same
// 8284 bytes per block in both builds (126 blocks for 1 MB, 506 for 4 MB,
// 8101 for 64 MB).
#ifndef CORVANE_TABLEBASE_CACHE_H
#define CORVANE_TABLEBASE_CACHE_H

#include "corvane.h"

// What a value read answers when the block cannot be read or holds no
// value at the offset.
constexpr int32_t TABLEBASE_NO_VALUE = 32767;

constexpr uint32_t TABLEBASE_BLOCK_BYTES = 8192;
constexpr uint32_t CACHE_HEADER_BYTES = 56;
// The block, and the bytes the block decoder may write past its end.
constexpr uint32_t CACHE_DATA_BYTES = 8228;
constexpr uint32_t CACHE_BLOCK_STRIDE = CACHE_HEADER_BYTES + CACHE_DATA_BYTES;
constexpr int32_t CACHE_CHAIN_COUNT = 32;

struct TablebaseCacheBlock {
    int32_t id;
    int32_t side;
    uint32_t block;      // entry index >> 13 (one-byte) or >> 12 (two-byte entries)
    uint32_t validBytes; // bytes of the block that hold entries (a short last block has fewer)
    TablebaseCacheBlock* next; // towards the least recently used end; the next free block
    TablebaseCacheBlock* prev; // towards the most recently used end
    TablebaseCacheBlock* chainNext;
    TablebaseCacheBlock* chainPrev;
    uint8_t* data;
};
static_assert(sizeof(TablebaseCacheBlock) <= CACHE_HEADER_BYTES);

extern uint32_t cacheBlockCount; // 0: no cache
extern uint8_t* cacheMemory;
extern TablebaseCacheBlock* cacheMruHead;
extern TablebaseCacheBlock* cacheLruTail;
extern TablebaseCacheBlock* cacheFreeList;

// Replaces the cache by one of the given size: 0, -1 when the memory cannot
// be allocated, -2 when it is too small for one block header; without a
// cache every value read answers TABLEBASE_NO_VALUE.
int32_t setTablebaseCacheSize(int32_t megabytes);
// Divides the memory into blocks (closing every extent file); false when
// it is smaller than one block header.
bool initTablebaseCache(uint8_t* memory, uint64_t size);
// Puts every block on the free list and empties every chain.
void initCacheEntries();
// The byte at the offset (0 to 8191) of the block of a table side, as a
// signed value, or TABLEBASE_NO_VALUE. The caller maps one-file tables to
// side 0 and calls only with a cache and the side's chain array. A block
// that cannot be read or decoded unregisters its extent, with one "###"
// line naming the file and the block (log file; standard output too in a
// batch run).
int32_t readCachedTablebaseValue(int32_t id, int32_t side, uint32_t block, uint32_t offset);

#endif
