/*
 * Checks the transposition table's storage rules: which of the four entries of a bucket a store
 * takes, what a probe returns and refreshes, how sizes are derived, and how the table behaves when
 * allocation fails or threads collide. An entry holds a data word and a check word whose XOR is
 * the key, and most checks here rest on that relation. The table-driven cases run lists of
 * operations through one parameterized test on a table shared by several tests, so each user
 * resets it first. Other tests build their own table and free its array, and one resizes the
 * engine's shared table and must put its size back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/hash.h"
#include "tests/support.h"

namespace {

// A table of 16 bucket starts: keys with the same low four bits share a
// bucket, so keys 0x100, 0x200, ... all fall into bucket 0.
constexpr int32_t TEST_TABLE_BITS = 4;

// Built on the first call and then kept with its contents, so a test that needs a known state has
// to call resetHashTable itself.
HashTable* testTable() {
    static HashTable table;
    static bool built = false;
    if (!built) {
        built = true;
        constructHashTable(&table);
        setHashTableSize(&table, TEST_TABLE_BITS);
    }
    return &table;
}

// The slot (0..3) of bucket 0 that holds the key, or -1.
int32_t slotOf(const HashTable* table, uint64_t key) {
    // Reads the array directly instead of probing, because a probe gives the entry the current
    // date and so would change which entry a later store replaces.
    for (int32_t i = 0; i < 4; i++) {
        const HashEntry* e = table->entries + (key & table->indexMask) + i;
        if ((e->keyCheck ^ e->data) == key) {
            return i;
        }
    }
    return -1;
}

struct HashFields {
    int32_t value, depth, moveDepth;
    Move move;
    int32_t date, bound;
};

// Takes the bare data word, so it serves both packed words that never entered a table and words
// read from an entry.
void expectFields(uint64_t data, const HashFields& f) {
    EXPECT_EQ(getHashEntryValue(data), f.value);
    EXPECT_EQ(getHashEntryDepth(data), f.depth);
    EXPECT_EQ(getHashEntryMoveDepth(data), f.moveDepth);
    EXPECT_EQ(getHashEntryMove(data), f.move);
    EXPECT_EQ(getHashEntryDate(data), f.date);
    EXPECT_EQ(getHashEntryBound(data), f.bound);
}

// One step of an operation sequence on the test table. After every step
// the table's usedCount must equal `used`.
struct HashOp {
    enum Kind { STORE, PROBE, ADVANCE_DATE } kind;
    uint64_t key;
    // For a STORE, the value, depth, move and bound are the arguments; for a PROBE they are the
    // fields expected in the hit.
    int32_t value;
    int32_t depth;
    Move move;
    int32_t bound;
    int32_t slot;      // STORE: where the key lands; PROBE: where it is found, -1 none
    int32_t moveDepth; // PROBE: expected fields of a hit
    // The date expected after the probe, which is the table's current date and not that of the
    // store.
    int32_t date;
    // Counts entries written in the current or an earlier generation: it rises when a store
    // replaces an entry with an older date, and stays when the replaced entry already has the
    // current one.
    uint64_t used;
};

// Move depth and date stay 0 here, since the STORE branch of the runner does not look at them.
HashOp store(uint64_t key, int32_t value, int32_t depth, Move move, int32_t bound, int32_t slot,
             uint64_t used) {
    return {HashOp::STORE, key, value, depth, move, bound, slot, 0, 0, used};
}

HashOp hit(uint64_t key, int32_t slot, int32_t value, int32_t depth, int32_t moveDepth, Move move,
           int32_t bound, int32_t date, uint64_t used) {
    return {HashOp::PROBE, key, value, depth, move, bound, slot, moveDepth, date, used};
}

// Slot -1 is what tells the runner to expect a null entry; the other fields are not compared.
HashOp miss(uint64_t key, uint64_t used) {
    return {HashOp::PROBE, key, 0, 0, 0, 0, -1, 0, 0, used};
}

HashOp advanceDate(uint64_t used) {
    return {HashOp::ADVANCE_DATE, 0, 0, 0, 0, 0, 0, 0, 0, used};
}

// The steps depend on each other: each slot and count follows from what earlier steps left in the
// bucket, so inserting or moving a step changes the expectations after it.
struct HashSequence {
    const char* name;
    std::vector<HashOp> ops;
};

constexpr uint64_t A = 0x100, B = 0x200, C = 0x300, D = 0x400, E = 0x500, F = 0x600;
constexpr Move M1 = 0x0e1c, M2 = 0x1234;

// Age decides most victims. After a reset both table and empty entries have date 0, so empties
// look current and new keys pile onto slot 0; one date step makes them old and they fill in turn.
// In the replacement sequence, probing C and D at date 2 refreshes them, leaving A (depth 2) and B
// (depth 20) old, so E takes A's slot. At date 3, B is two steps old and E one, so F takes B's
// slot although B is 19 deeper.
const HashSequence hashSequences[] = {
    {"a fresh table finds nothing but the key of the empty entry",
     {miss(A, 0), miss(0, 0), miss(0x7530, 0),
      hit(EMPTY_HASH_ENTRY_DATA, 0, 30000, -128, -128, NO_MOVE, BOUND_UPPER, 0, 0)}},
    {"in generation 0 every new key overwrites the first entry",
     {store(A, 10, 5, M1, BOUND_EXACT, 0, 1), store(B, 20, 9, M2, BOUND_LOWER, 0, 1),
      store(C, 30, 1, M1, BOUND_UPPER, 0, 1), miss(A, 1), miss(B, 1),
      hit(C, 0, 30, 1, 1, M1, BOUND_UPPER, 0, 1)}},
    {"after one date step the empty entries are taken, then the first",
     {advanceDate(0), store(A, 1, 4, M1, BOUND_EXACT, 0, 1), store(B, 2, 4, M1, BOUND_EXACT, 1, 2),
      store(C, 3, 4, M1, BOUND_EXACT, 2, 3), store(D, 4, 4, M1, BOUND_EXACT, 3, 4),
      store(E, 5, 4, M1, BOUND_EXACT, 0, 4), miss(A, 4), hit(D, 3, 4, 4, 4, M1, BOUND_EXACT, 1, 4)}},
    {"among old entries the shallower, then the older is replaced",
     {advanceDate(0), store(A, 1, 2, M1, BOUND_EXACT, 0, 1), store(B, 2, 20, M1, BOUND_EXACT, 1, 2),
      store(C, 3, 30, M1, BOUND_EXACT, 2, 3), store(D, 4, 40, M1, BOUND_EXACT, 3, 4),
      advanceDate(4), hit(C, 2, 3, 30, 30, M1, BOUND_EXACT, 2, 4),
      hit(D, 3, 4, 40, 40, M1, BOUND_EXACT, 2, 4),
      store(E, 5, 1, M1, BOUND_EXACT, 0, 5), // A (depth 2) over B (depth 20)
      advanceDate(5),
      store(F, 6, 1, M1, BOUND_EXACT, 1, 6), // B (two steps old) over E (one step)
      miss(A, 6), miss(B, 6), hit(E, 0, 5, 1, 1, M1, BOUND_EXACT, 3, 6)}},
    {"a negative depth counts as deep when choosing the victim",
     {advanceDate(0), store(A, 1, -1, M1, BOUND_EXACT, 0, 1), store(B, 2, 3, M1, BOUND_EXACT, 1, 2),
      store(C, 3, 3, M1, BOUND_EXACT, 2, 3), store(D, 4, 3, M1, BOUND_EXACT, 3, 4), advanceDate(4),
      store(E, 5, 3, M1, BOUND_EXACT, 1, 5), hit(A, 0, 1, -1, -1, M1, BOUND_EXACT, 2, 5)}},
    {"a store without a move keeps the stored move and its depth",
     {store(A, 50, 10, M1, BOUND_EXACT, 0, 1), store(A, -20, 4, NO_MOVE, BOUND_LOWER, 0, 1),
      hit(A, 0, -20, 4, 10, M1, BOUND_LOWER, 0, 1)}},
    {"a new key stored without a move has no move depth",
     {store(A, 7, 6, NO_MOVE, BOUND_UPPER, 0, 1),
      hit(A, 0, 7, 6, -128, NO_MOVE, BOUND_UPPER, 0, 1)}},
    {"a shallower store under the same key replaces the deeper result",
     {store(A, 100, 12, M1, BOUND_LOWER, 0, 1), store(A, 7, 3, M2, BOUND_UPPER, 0, 1),
      hit(A, 0, 7, 3, 3, M2, BOUND_UPPER, 0, 1)}},
    {"a probe refreshes the date without counting, a later store does not count",
     {store(A, 1, 5, M1, BOUND_EXACT, 0, 1), advanceDate(1),
      hit(A, 0, 1, 5, 5, M1, BOUND_EXACT, 1, 1), store(A, 2, 6, M1, BOUND_EXACT, 0, 1),
      hit(A, 0, 2, 6, 6, M1, BOUND_EXACT, 1, 1)}},
    {"a store to an entry of an older generation counts it",
     {store(A, 1, 5, M1, BOUND_EXACT, 0, 1), advanceDate(1), store(A, 2, 6, M1, BOUND_EXACT, 0, 2)}},
    {"mate scores and extreme values survive the 16-bit field",
     {store(A, -29995, 0, M1, BOUND_UPPER, 0, 1),
      hit(A, 0, -29995, 0, 0, M1, BOUND_UPPER, 0, 1), store(B, 32767, 127, M2, BOUND_LOWER, 0, 1),
      hit(B, 0, 32767, 127, 127, M2, BOUND_LOWER, 0, 1)}},
};

class HashSequences : public ::testing::TestWithParam<HashSequence> {};

TEST_P(HashSequences, Run) {
    HashTable* table = testTable();
    // The table outlives each parameter, so without this the date, count and entries of the
    // previous sequence would carry over.
    resetHashTable(table);
    const HashSequence& sequence = GetParam();
    for (size_t i = 0; i < sequence.ops.size(); i++) {
        const HashOp& op = sequence.ops[i];
        SCOPED_TRACE(::testing::Message() << sequence.name << ", step " << i);
        switch (op.kind) {
            case HashOp::STORE:
                storeHashEntry(table, op.key, op.value, op.depth, op.move, op.bound);
                EXPECT_EQ(slotOf(table, op.key), op.slot);
                break;
            case HashOp::PROBE: {
                HashEntry* entry = probeHashEntry(table, op.key);
                if (op.slot < 0) {
                    EXPECT_EQ(entry, nullptr);
                    // Leaves only the switch, so the count below is still checked after a miss.
                    break;
                }
                // Fatal on purpose: the lines below dereference the entry.
                ASSERT_NE(entry, nullptr);
                // The distance from the start of the array equals the slot only because the probed
                // keys all have zero low bits and so belong to bucket 0.
                EXPECT_EQ(entry - table->entries, static_cast<ptrdiff_t>(op.slot));
                EXPECT_EQ(entry->keyCheck ^ entry->data, op.key);
                expectFields(getHashEntryData(entry),
                             {op.value, op.depth, op.moveDepth, op.move, op.date, op.bound});
                EXPECT_EQ(getHashEntryValue(entry), op.value);
                EXPECT_EQ(getHashEntryDate(entry), op.date);
                break;
            }
            case HashOp::ADVANCE_DATE:
                // The date field has four bits, so the generation wraps from 15 to 0.
                table->date = static_cast<uint8_t>((table->date + 1) & 15);
                break;
        }
        EXPECT_EQ(table->usedCount, op.used);
    }
}

INSTANTIATE_TEST_SUITE_P(Hash, HashSequences, ::testing::ValuesIn(hashSequences));

TEST(Hash, EmptyEntryAndReset) {
    EXPECT_EQ(packHashEntryData(30000, -128, -128, NO_MOVE, 0, BOUND_UPPER), EMPTY_HASH_ENTRY_DATA);
    EXPECT_EQ(EMPTY_HASH_ENTRY_DATA, 0x0000064080807530ULL);
    HashTable* table = testTable();
    // Gives the reset something to undo: an entry, a count and a nonzero date.
    storeHashEntry(table, A, 1, 1, M1, BOUND_EXACT);
    table->date = 5;
    resetHashTable(table);
    EXPECT_EQ(table->date, 0);
    EXPECT_EQ(table->usedCount, 0u);
    // Three entries beyond the 16 starts, 19 in all, so that the bucket at the last index also has
    // four. Fatal, as the loop below relies on the count.
    ASSERT_EQ(table->entryCount, (1ULL << TEST_TABLE_BITS) + 3);
    for (uint64_t i = 0; i < table->entryCount; i++) {
        EXPECT_EQ(table->entries[i].keyCheck, 0u);
        EXPECT_EQ(table->entries[i].data, EMPTY_HASH_ENTRY_DATA);
    }
}

TEST(Hash, PackAndReadFields) {
    // Extremes and negative values in neighbouring fields: a missing mask would spill sign bits
    // into the next field, and a missing sign extension would read -1 back as a large positive
    // number.
    const HashFields cases[] = {
        {0, 0, 0, 0, 0, 0},
        {-32768, -128, 127, 0xffff, 15, BOUND_LOWER},
        {-1, -1, -1, NO_MOVE, 7, BOUND_EXACT},
        {29995, 3, -128, M2, 0, BOUND_UPPER},
    };
    for (const HashFields& f : cases) {
        expectFields(packHashEntryData(f.value, f.depth, f.moveDepth, f.move, f.date, f.bound), f);
    }
    // Each argument is cut to its field: the move's value bits do not leak.
    EXPECT_EQ(packHashEntryData(0, 0, 0, 0xabcd0640u, 0, 0), 0x0000064000000000ULL);
}

TEST(Hash, BucketsDoNotWrap) {
    HashTable* table = testTable();
    resetHashTable(table);
    table->date = 1; // so that the empty entries are taken one after the other
    // With four bits this is 0xabcf, start index 15. Adding k << 8 changes the key but not its low
    // bits, so the four keys land in entries 15 to 18.
    uint64_t last = 0xabc0 | table->indexMask; // the bucket starting at the last index
    for (uint64_t k = 0; k <= 3; k++) {
        storeHashEntry(table, last + (k << 8), 9, 2, M1, BOUND_EXACT);
    }
    for (uint64_t k = 0; k <= 3; k++) {
        const HashEntry* e = table->entries + table->indexMask + k;
        EXPECT_EQ(e->keyCheck ^ e->data, last + (k << 8));
    }
    // If the bucket wrapped around, one of the four stores would have landed here.
    EXPECT_EQ(table->entries[0].keyCheck, 0u);
}

TEST(Hash, MateScoreAdjustment) {
    struct Case {
        int32_t value, ply, stored;
    };
    // Scores of magnitude 29900 and above move away from zero by the ply when stored, and back
    // when read; 29899 is the last one left alone. So 29990 at ply 5 is stored as 29995, the
    // distance counted from the entry's own position.
    const Case cases[] = {
        {29990, 5, 29995}, {-29990, 5, -29995}, {29900, 2, 29902}, {-29900, 2, -29902},
        {29899, 5, 29899}, {-29899, 5, -29899}, {0, 9, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adjustMateScoreForStore(c.value, c.ply), c.stored) << c.value;
        EXPECT_EQ(adjustMateScoreByPly(c.stored, c.ply), c.value) << c.value;
    }
    // The same stored score read at another ply: 29995 - 7 = 29988.
    EXPECT_EQ(adjustMateScoreByPly(29995, 7), 29988);
    EXPECT_EQ(adjustMateScoreByPly(-29995, 7), -29988);
}

TEST(Hash, BitsForMegabytes) {
    // An entry is two 64-bit words, 16 bytes, so 1 MB holds 2^16 of them and 16 MB 2^20. Sizes
    // between powers of two round down: 17 MB still gives 20 bits. The largest argument is just
    // short of 2^32 MB, hence 47 and not 48.
    const struct {
        uint32_t megabytes;
        int32_t bits;
    } cases[] = {{0, 0}, {1, 16}, {8, 19}, {16, 20}, {17, 20}, {4096, 28}, {5000, 28},
                 {UINT32_MAX, 47}};
    for (const auto& c : cases) {
        EXPECT_EQ(getHashTableBitsForMb(c.megabytes), c.bits) << c.megabytes;
    }
}

TEST(Hash, SizeSharedTableByMegabytes) {
    ensureModulesInitialized();
    // Zero megabytes still leaves one whole bucket: 2^0 + 3 = 4 entries with mask 0, so each key
    // maps to it.
    setHashTableSizeMb(0);
    EXPECT_EQ(sharedHashTable.entryCount, 4u);
    EXPECT_EQ(sharedHashTable.indexMask, 0u);
    storeHashEntry(&sharedHashTable, 0x12345, 3, 1, M1, BOUND_EXACT);
    EXPECT_NE(probeHashEntry(&sharedHashTable, 0x12345), nullptr);

    EXPECT_EQ(setHashTableSizeMb(8), 0);
    EXPECT_EQ(sharedHashTable.bits, 19);
    EXPECT_EQ(sharedHashTable.entryCount, (1ULL << 19) + 3);
    EXPECT_EQ(sharedHashTable.indexMask, (1ULL << 19) - 1);
    // Resizing does not carry entries over.
    EXPECT_EQ(probeHashEntry(&sharedHashTable, 0x12345), nullptr);
    EXPECT_EQ(sharedHashTable.usedCount, 0u);

    setHashTableSizeMb(DEFAULT_HASH_MB); // back to the start-up size
    EXPECT_EQ(sharedHashTable.bits, 20);
}

// Under the sanitizers an impossible allocation returns NULL, as the plain
// allocator does, instead of ending the test program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
// ThreadSanitizer takes its defaults from a hook of its own, so the option is given again for that
// build.
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

// A size the allocator cannot give: on the 32-bit build it does not fit the
// address space and is refused before any allocation.
TEST(Hash, FailedAllocationKeepsAUsableTable) {
    // On 32 bits, 2^28 entries of 16 bytes are already 4 GB, more than size_t can express.
    const int32_t hugeBits = sizeof(void*) == 4 ? 28 : MAX_HASH_TABLE_BITS;
    HashTable table;
    constructHashTable(&table);
    EXPECT_EQ(setHashTableSize(&table, hugeBits), -1);
    ASSERT_NE(table.entries, nullptr); // never left without an array
    EXPECT_EQ(table.entryCount, 4u);
    resetHashTable(&table);
    storeHashEntry(&table, 0x777, 5, 2, M2, BOUND_LOWER);
    EXPECT_NE(probeHashEntry(&table, 0x777), nullptr);

    // Now from a table that has a real array: 2^3 + 3 = 11 entries.
    EXPECT_EQ(setHashTableSize(&table, 3), 0);
    HashEntry* entries = table.entries;
    EXPECT_EQ(table.entryCount, 11u);
    EXPECT_EQ(setHashTableSize(&table, hugeBits), -1);
    EXPECT_EQ(table.entries, entries); // the old array and size stay
    EXPECT_EQ(table.entryCount, 11u);
    EXPECT_EQ(table.indexMask, 7u);
    EXPECT_EQ(table.bits, 3);
    // The table does not release its array when it goes out of scope, so the test frees it.
    std::free(table.entries);
}

// Several threads store and probe keys of a small pool in a tiny table.
// Whichever thread wrote an entry, the data of an entry that passes the key
// test is the data belonging to that key: both for a probe whose entry is
// checked again and for the searches' lookup, which hands back the word it
// checked.
TEST(Hash, ConcurrentStoresNeverGiveForeignData) {
    static HashTable table;
    constructHashTable(&table);
    // Eight bucket starts for 64 keys, so threads keep overwriting each other's entries.
    setHashTableSize(&table, 3);
    resetHashTable(&table);

    // A mixing step that spreads its input over all 64 bits. The added constant also gets thread 0
    // going, whose state starts at 0.
    auto mix = [](uint64_t x) {
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    auto valueOf = [](uint64_t key) { return static_cast<int32_t>(static_cast<int16_t>(key >> 20)); };
    auto depthOf = [](uint64_t key) { return static_cast<int32_t>((key >> 40) & 63); };
    // The bit 0x1000 keeps the move different from NO_MOVE (0x0640). A store without a move would
    // keep the old move and its depth, and the move depth could then no longer be derived from the
    // key.
    auto moveOf = [](uint64_t key) { return static_cast<Move>(((key >> 8) & 0xfff) | 0x1000); };
    auto boundOf = [](uint64_t key) { return static_cast<int32_t>(key % 3); };
    // All expected fields come from the key alone, so it does not matter which thread wrote the
    // entry. The date is left out because it depends on the time of the access.
    auto isDataOf = [&](uint64_t key, uint64_t data) {
        return getHashEntryValue(data) == valueOf(key) && getHashEntryDepth(data) == depthOf(key) &&
               getHashEntryMove(data) == moveOf(key) && getHashEntryMoveDepth(data) == depthOf(key) &&
               getHashEntryBound(data) == boundOf(key);
    };

    std::atomic<int32_t> wrong{0};
    std::atomic<int32_t> hits{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; t++) {
        // The thread number is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            uint64_t state = static_cast<uint64_t>(t) * 1000003;
            for (int32_t i = 0; i < 40000; i++) {
                state = mix(state);
                // One of 64 keys, chosen by the low six bits; the bits 0x100 and 0x200 that pick
                // the operation are separate, giving about half stores, a quarter lookups and a
                // quarter probes.
                uint64_t key = mix(state % 64);
                if (state & 0x100) {
                    storeHashEntry(&table, key, valueOf(key), depthOf(key), moveOf(key), boundOf(key));
                    continue;
                }
                if (state & 0x200) {
                    uint64_t data;
                    if (lookUpHashEntry(&table, key, &data)) {
                        hits++;
                        wrong += !isDataOf(key, data);
                    }
                    continue;
                }
                HashEntry* entry = probeHashEntry(&table, key);
                if (entry == nullptr) {
                    continue;
                }
                uint64_t data = getHashEntryData(entry);
                // Another thread may be writing this word, so a plain read would be a data race.
                // Relaxed order is enough, because a check word and a data word from different
                // stores fail the XOR test below.
                uint64_t check = std::atomic_ref<uint64_t>(entry->keyCheck).load(std::memory_order_relaxed);
                if ((check ^ data) != key) {
                    continue; // overwritten since the probe
                }
                hits++;
                wrong += !isDataOf(key, data);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // Without hits the check above would pass having compared nothing.
    EXPECT_GT(hits.load(), 0);
    std::free(table.entries);
}

TEST(Hash, SelfTest) { EXPECT_EQ(testHashModule(), 0); }

} // namespace

// The searches' lookup hands back the data word that passed the key test,
// with the date of the current search, and nothing on a miss.
TEST(Hash, LookUpGivesTheCheckedDataWord) {
    HashTable table;
    constructHashTable(&table);
    ASSERT_EQ(setHashTableSize(&table, 4), 0);
    resetHashTable(&table);
    storeHashEntry(&table, 0xabc0, -25, 7, M1, BOUND_LOWER);
    // The entry was stored with date 0, so the 3 expected below can only come from the lookup's
    // refresh.
    table.date = 3; // a later search
    uint64_t data = 0;
    ASSERT_TRUE(lookUpHashEntry(&table, 0xabc0, &data));
    EXPECT_EQ(getHashEntryValue(data), -25);
    EXPECT_EQ(getHashEntryDepth(data), 7);
    EXPECT_EQ(getHashEntryMove(data), M1);
    EXPECT_EQ(getHashEntryBound(data), BOUND_LOWER);
    EXPECT_EQ(getHashEntryDate(data), 3);
    EXPECT_EQ(getHashEntryData(probeHashEntry(&table, 0xabc0)), data);
    uint64_t untouched = 99;
    // On a miss the output word must keep the caller's value.
    EXPECT_FALSE(lookUpHashEntry(&table, 0xabc1, &untouched));
    EXPECT_EQ(untouched, 99u);
    std::free(table.entries);
}
