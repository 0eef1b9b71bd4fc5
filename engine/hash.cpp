// Hash: the transposition table.
#include "engine/hash.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "board/position.h"
#include "board/tools.h"

// Caches search results (value, depth, move, bound) under 64-bit keys in an array of entries, each
// a packed data word plus a check word holding key ^ data. Storing and looking up both scan the
// four entries from index key & indexMask and recognise a match by recombining the two words. The
// table's date is stamped on an entry when it is written or found again, which lets a store
// replace entries of older dates first. A table must be given a size and then reset before use,
// since sizing neither fills the new array nor touches the date and the used count.
HashTable sharedHashTable;

namespace {

constexpr int32_t BUCKET_SIZE = 4;
constexpr int32_t DEFAULT_TABLE_BITS = 14;
constexpr uint64_t ENTRY_ALIGNMENT = CACHE_LINE_SIZE; // a bucket of four entries fills one line
// Tables of at least this size start on a large-page boundary and ask the
// kernel for large pages: a probe then rarely misses the address
// translation cache as well as the data cache.
constexpr uint64_t LARGE_PAGE_SIZE = 2 * 1024 * 1024;

// The array of a table whose first allocation failed: one bucket, so that a
// table is never left without entries.
HashEntry minimalHashEntries[BUCKET_SIZE];

uint64_t loadWord(uint64_t& word) {
    return loadRelaxed(word);
}

void storeWord(uint64_t& word, uint64_t value) {
    storeRelaxed<uint64_t>(word, value);
}

uint32_t loadDate(HashTable* table) {
    return loadRelaxed(table->date);
}

// A plain load and store rather than a locked increment: every thread's
// stores count here, and an increment another thread loses only makes the
// fill figure approximate, while a locked one would stall each store.
void countUsedEntry(HashTable* table) {
    storeRelaxed<uint64_t>(table->usedCount, loadRelaxed(table->usedCount) + 1);
}

// The two words are stored separately, so another thread can read one old and one new word.
// Because the check word is key ^ data, such a mix normally yields a different key and reads as a
// miss, which is why no lock is taken.
void writeEntry(HashEntry* entry, uint64_t key, uint64_t data) {
    storeWord(entry->data, data);
    storeWord(entry->keyCheck, key ^ data);
}

// Tests the same 16 bits that packHashEntryData keeps, so a move counts as absent here exactly
// when it would read back as absent from an entry.
bool isNoMove(Move move) { return (move & 0xffff) == NO_MOVE; }

// A heap array of count entries, or nullptr when it cannot be allocated or
// its size does not fit what this build can address.
HashEntry* allocateHashEntries(uint64_t count) {
    uint64_t bytes = count * sizeof(HashEntry);
    // Rounds up to whole 64-byte lines when that is the cache line size: 16387 entries of 16 bytes
    // are 262192 bytes and become 262208.
    uint64_t rounded = (bytes + ENTRY_ALIGNMENT - 1) & ~(ENTRY_ALIGNMENT - 1);
    if (rounded > static_cast<uint64_t>(PTRDIFF_MAX)) {
        return nullptr;
    }
    bool large = rounded >= LARGE_PAGE_SIZE;
    void* entries = nullptr;
    if (posix_memalign(&entries, static_cast<size_t>(large ? LARGE_PAGE_SIZE : ENTRY_ALIGNMENT),
                       static_cast<size_t>(rounded)) != 0) {
        return nullptr;
    }
#ifdef MADV_HUGEPAGE
    // Only a hint: without large pages the table works as well, only slower.
    if (large) madvise(entries, static_cast<size_t>(rounded), MADV_HUGEPAGE);
#endif
    return static_cast<HashEntry*>(entries);
}

void freeHashEntries(HashEntry* entries) {
    // The fallback array is static and must not reach free. A null pointer from a table without an
    // array may, since free ignores it.
    if (entries != minimalHashEntries) {
        std::free(entries);
    }
}

} // namespace

void constructHashTable(HashTable* table) {
    table->entries = nullptr;
    table->entryCount = 0;
    table->usedCount = 0;
}

// Replaces the array, so no other thread may be using the table meanwhile. If allocation fails, a
// table that already has an array keeps it with its old size; one without gets the fallback
// bucket. Both cases return -1.
int32_t setHashTableSize(HashTable* table, int32_t bits) {
    bits = bits < 0 ? 0 : (bits > MAX_HASH_TABLE_BITS ? MAX_HASH_TABLE_BITS : bits);
    // A bucket may start at any index up to 2^bits - 1, so three more entries let the last one run
    // its full length without wrapping. With bits = 0 this gives four entries, the size of the
    // fallback array.
    uint64_t count = (1ULL << bits) + 3;
    HashEntry* entries = allocateHashEntries(count);
    int32_t result = 0;
    if (entries == nullptr) {
        printOrLog("### Could not allocate hash table (%" PRIu64 " bytes). ###\n",
                   count * static_cast<uint64_t>(sizeof(HashEntry)));
        if (table->entries != nullptr) {
            return -1;
        }
        entries = minimalHashEntries;
        bits = 0;
        count = BUCKET_SIZE;
        result = -1;
    }
    freeHashEntries(table->entries);
    table->entries = entries;
    table->bits = bits;
    table->entryCount = count;
    table->indexMask = (1ULL << bits) - 1;
    return result;
}

void resetHashTable(HashTable* table) {
    // keyCheck 0: the empty entry matches only the key equal to its data.
    for (uint64_t i = 0; i < table->entryCount; i++) {
        writeEntry(&table->entries[i], EMPTY_HASH_ENTRY_DATA, EMPTY_HASH_ENTRY_DATA);
    }
    storeRelaxed<uint8_t>(table->date, 0);
    storeRelaxed<uint64_t>(table->usedCount, 0);
}

// Rounds down to a power of two: 16 MB hold 1048576 entries and give 20 bits, 24 MB still give 20,
// and 0 MB gives 0.
int32_t getHashTableBitsForMb(uint32_t megabytes) {
    uint64_t entries = static_cast<uint64_t>(megabytes) << 20 >> 4; // 16 bytes per entry
    int32_t bits = 0;
    while (bits < MAX_HASH_TABLE_BITS && (entries >> (bits + 1)) != 0) {
        bits++;
    }
    return bits;
}

int32_t setHashTableSizeMb(uint32_t megabytes) {
    int32_t result = setHashTableSize(&sharedHashTable, getHashTableBitsForMb(megabytes));
    // Runs after a failed resize too, so a table that kept its old array is emptied as well.
    resetHashTable(&sharedHashTable);
    return result;
}

int32_t initDefaultHashTable() {
    // The null entry pointer must be in place first, because setHashTableSize reads it to decide
    // whether there is an old array to keep or free.
    constructHashTable(&defaultHashTable);
    setHashTableSize(&defaultHashTable, DEFAULT_TABLE_BITS);
    resetHashTable(&defaultHashTable);
    return 0;
}

// From the low end: value 16 bits, depth 8, move depth 8, move 16, date 8, bound 8. Masking each
// field stops the sign bits of a negative number from spilling into its neighbours; higher bits of
// an oversized number are lost.
uint64_t packHashEntryData(int32_t value, int32_t depth, int32_t moveDepth, Move move,
                           int32_t date, int32_t bound) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(value) & 0xffff)) |
           (static_cast<uint64_t>(static_cast<uint32_t>(depth) & 0xff) << 16) |
           (static_cast<uint64_t>(static_cast<uint32_t>(moveDepth) & 0xff) << 24) |
           (static_cast<uint64_t>(move & 0xffff) << 32) |
           (static_cast<uint64_t>(static_cast<uint32_t>(date) & 0xff) << 48) |
           (static_cast<uint64_t>(static_cast<uint32_t>(bound) & 0xff) << 56);
}

uint64_t getHashEntryData(const HashEntry* entry) {
    return loadWord(const_cast<uint64_t&>(entry->data));
}

int32_t getHashEntryValue(uint64_t data) { return static_cast<int16_t>(data & 0xffff); }
// The signed cast restores negative depths: -1 is stored as 0xff and comes back as -1.
int32_t getHashEntryDepth(uint64_t data) { return static_cast<int8_t>((data >> 16) & 0xff); }
int32_t getHashEntryMoveDepth(uint64_t data) { return static_cast<int8_t>((data >> 24) & 0xff); }
Move getHashEntryMove(uint64_t data) { return static_cast<Move>((data >> 32) & 0xffff); }
int32_t getHashEntryDate(uint64_t data) { return static_cast<int32_t>((data >> 48) & 0xff); }
int32_t getHashEntryBound(uint64_t data) { return static_cast<int32_t>((data >> 56) & 0xff); }

// Each of these overloads loads the data word afresh without checking the key, so two calls on one
// entry may see different contents if another thread writes between them. lookUpHashEntry hands
// out one checked word for reading several fields consistently.
int32_t getHashEntryValue(const HashEntry* entry) { return getHashEntryValue(getHashEntryData(entry)); }
int32_t getHashEntryDepth(const HashEntry* entry) { return getHashEntryDepth(getHashEntryData(entry)); }
int32_t getHashEntryMoveDepth(const HashEntry* entry) {
    return getHashEntryMoveDepth(getHashEntryData(entry));
}
Move getHashEntryMove(const HashEntry* entry) { return getHashEntryMove(getHashEntryData(entry)); }
int32_t getHashEntryDate(const HashEntry* entry) { return getHashEntryDate(getHashEntryData(entry)); }
int32_t getHashEntryBound(const HashEntry* entry) { return getHashEntryBound(getHashEntryData(entry)); }

void storeHashEntry(HashTable* table, uint64_t key, int32_t value, int32_t depth, Move move,
                    int32_t bound) {
    HashEntry* bucket = table->entries + (key & table->indexMask);
    uint32_t date = loadDate(table);
    uint64_t checks[BUCKET_SIZE];
    uint64_t datas[BUCKET_SIZE];
    int32_t victim = 0;
    int32_t bestScore = 0;
    for (int32_t i = 0; i < BUCKET_SIZE; i++) {
        checks[i] = loadWord(bucket[i].keyCheck);
        datas[i] = loadWord(bucket[i].data);
        uint32_t entryDate = static_cast<uint32_t>(getHashEntryDate(datas[i]));
        if ((checks[i] ^ datas[i]) == key) {
            if (entryDate != date) {
                countUsedEntry(table);
            }
            // A result without a move keeps the move already known for this key, together with the
            // depth that move came from, so moveDepth can differ from depth.
            Move keptMove = isNoMove(move) ? getHashEntryMove(datas[i]) : move;
            int32_t moveDepth = isNoMove(move) ? getHashEntryMoveDepth(datas[i]) : depth;
            writeEntry(&bucket[i], key,
                       packHashEntryData(value, depth, moveDepth, keptMove,
                                         static_cast<int32_t>(date), bound));
            return;
        }
        // Age outweighs depth: one date old scores 1 to 256, two dates old 257 to 512, and within
        // one age the smaller depth byte scores higher. Age 1 at depth 10 gives 246, age 2 at
        // depth 20 gives 492 and is replaced first. The mask keeps ages right across a wrap of the
        // date: date 1 against 14 gives 3. Entries of the current date score zero or less, so if
        // all four are current the first slot is taken.
        int32_t score = static_cast<int32_t>((date - entryDate) & 15) * 256 -
                        static_cast<int32_t>((datas[i] >> 16) & 0xff);
        if (score > bestScore) {
            bestScore = score;
            victim = i;
        }
    }
    // A reset entry has check word 0 and date 0, which may equal the current date, so the check
    // word is tested as well to count a newly filled slot.
    if (checks[victim] == 0 || static_cast<uint32_t>(getHashEntryDate(datas[victim])) != date) {
        countUsedEntry(table);
    }
    // -128 is the lowest value the signed byte holds, so an entry without a move ranks below any
    // real move depth.
    int32_t moveDepth = isNoMove(move) ? -128 : depth;
    writeEntry(&bucket[victim], key,
               packHashEntryData(value, depth, moveDepth, move, static_cast<int32_t>(date), bound));
}

// The matching entry of the key's bucket and its checked data word.
static HashEntry* findHashEntry(HashTable* table, uint64_t key, uint64_t* found) {
    HashEntry* bucket = table->entries + (key & table->indexMask);
    uint32_t date = loadDate(table);
    for (int32_t i = 0; i < BUCKET_SIZE; i++) {
        uint64_t check = loadWord(bucket[i].keyCheck);
        uint64_t data = loadWord(bucket[i].data);
        if ((check ^ data) != key) {
            continue;
        }
        if (static_cast<uint32_t>(getHashEntryDate(data)) != date) {
            // Renews only the date byte, so an entry still in use stops ageing towards
            // replacement. The check word has to be rewritten with it, as it depends on every bit
            // of the data.
            data = (data & ~(0xffULL << 48)) | (static_cast<uint64_t>(date) << 48);
            writeEntry(&bucket[i], key, data);
        }
        *found = data;
        return &bucket[i];
    }
    return nullptr;
}

HashEntry* probeHashEntry(HashTable* table, uint64_t key) {
    uint64_t data;
    return findHashEntry(table, key, &data);
}

// On a miss the output word is left unwritten, so read it only after a true result.
bool lookUpHashEntry(HashTable* table, uint64_t key, uint64_t* data) {
    return findHashEntry(table, key, data) != nullptr;
}

// Moves mate scores away from zero by the ply, making them relative to the stored position instead
// of the root, so they stay valid when the position is reached at another ply. MATE_SCORE_LIMIT +
// 10 at ply 4 is stored as + 14 and read back at ply 6 as + 8.
int32_t adjustMateScoreForStore(int32_t value, int32_t ply) {
    if (value >= MATE_SCORE_LIMIT) {
        return value + ply;
    }
    if (value <= -MATE_SCORE_LIMIT) {
        return value - ply;
    }
    return value;
}

int32_t adjustMateScoreByPly(int32_t value, int32_t ply) {
    // Undoes the store adjustment by negating the ply. The stored score lies at or beyond the
    // limit, so the same branch is taken again for a non-negative ply.
    return adjustMateScoreForStore(value, -ply);
}

int32_t testHashModule() { return 0; }
