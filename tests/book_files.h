// Test support: reads the two opening-book files byte by byte (no engine
// code), and walks their structure with checks at every record.
#ifndef CORVANE_TESTS_BOOK_FILES_H
#define CORVANE_TESTS_BOOK_FILES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace bookfiles {

constexpr int64_t HOME_SLOTS = 10007;
constexpr int64_t RECORD = 16;
constexpr int32_t NONE = -1;

inline uint64_t littleEndian(const std::string& bytes, int64_t at, int32_t size) {
    uint64_t value = 0;
    for (int32_t i = size - 1; i >= 0; i--) {
        value = (value << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(at + i)]);
    }
    return value;
}

struct IndexRecord {
    uint64_t key;
    int32_t next;
    int32_t firstMove;
};

struct MoveRecord {
    uint16_t move;
    uint16_t games;
    int16_t score;
    uint64_t reserved; // the six reserved bytes
    int32_t next;
};

inline IndexRecord indexRecordAt(const std::string& index, int64_t offset) {
    return {littleEndian(index, offset, 8), static_cast<int32_t>(littleEndian(index, offset + 8, 4)),
            static_cast<int32_t>(littleEndian(index, offset + 12, 4))};
}

inline MoveRecord moveRecordAt(const std::string& moves, int64_t offset) {
    return {static_cast<uint16_t>(littleEndian(moves, offset, 2)),
            static_cast<uint16_t>(littleEndian(moves, offset + 2, 2)),
            static_cast<int16_t>(littleEndian(moves, offset + 4, 2)), littleEndian(moves, offset + 6, 6),
            static_cast<int32_t>(littleEndian(moves, offset + 12, 4))};
}

// One move of one position, as the book holds it.
struct Entry {
    uint64_t key;
    uint16_t move;
    uint16_t games;
    int16_t score;
    bool operator<(const Entry& other) const {
        return key != other.key ? key < other.key : move < other.move;
    }
};

inline bool validOffset(int64_t offset, size_t size) {
    return offset >= 0 && offset % RECORD == 0 && offset + RECORD <= static_cast<int64_t>(size);
}

// Walks every chain from every home slot and every move list, and checks:
// sizes are multiples of 16 and the index holds at least the home slots;
// every record is reached exactly once (chains and lists end); each
// chain member's key belongs to its home slot and no key appears twice;
// free home slots are {0, -1, -1}; reserved bytes are zero; a move appears
// once per position and with at least one game. Returns the entries in
// the order of the walk; the number of overflow records in *overflow.
inline std::vector<Entry> walkBook(const std::string& index, const std::string& moves,
                                   int64_t* overflow = nullptr) {
    std::vector<Entry> entries;
    EXPECT_EQ(index.size() % RECORD, 0u);
    EXPECT_EQ(moves.size() % RECORD, 0u);
    EXPECT_GE(static_cast<int64_t>(index.size()), HOME_SLOTS * RECORD);
    if (index.size() % RECORD != 0 || moves.size() % RECORD != 0 ||
        static_cast<int64_t>(index.size()) < HOME_SLOTS * RECORD) {
        return entries;
    }
    std::vector<bool> indexSeen(index.size() / RECORD, false);
    std::vector<bool> moveSeen(moves.size() / RECORD, false);
    std::set<uint64_t> keys;
    for (int64_t slot = 0; slot < HOME_SLOTS; slot++) {
        IndexRecord home = indexRecordAt(index, slot * RECORD);
        if (home.firstMove == NONE) {
            EXPECT_EQ(home.key, 0u) << "free slot " << slot;
            EXPECT_EQ(home.next, NONE) << "free slot " << slot;
            indexSeen[static_cast<size_t>(slot)] = true;
            continue;
        }
        for (int64_t offset = slot * RECORD; offset != NONE;) {
            if (!validOffset(offset, index.size()) || indexSeen[static_cast<size_t>(offset / RECORD)]) {
                ADD_FAILURE() << "index chain of slot " << slot << " breaks at " << offset;
                return entries;
            }
            indexSeen[static_cast<size_t>(offset / RECORD)] = true;
            IndexRecord record = indexRecordAt(index, offset);
            EXPECT_EQ(static_cast<int64_t>(record.key % HOME_SLOTS), slot) << offset;
            EXPECT_TRUE(keys.insert(record.key).second) << "key twice at " << offset;
            std::set<uint16_t> movesHere;
            for (int64_t at = record.firstMove; at != NONE;) {
                if (!validOffset(at, moves.size()) || moveSeen[static_cast<size_t>(at / RECORD)]) {
                    ADD_FAILURE() << "move list of " << offset << " breaks at " << at;
                    return entries;
                }
                moveSeen[static_cast<size_t>(at / RECORD)] = true;
                MoveRecord move = moveRecordAt(moves, at);
                EXPECT_EQ(move.reserved, 0u) << at;
                EXPECT_GE(move.games, 1) << at;
                EXPECT_TRUE(movesHere.insert(move.move).second) << "move twice at " << at;
                entries.push_back({record.key, move.move, move.games, move.score});
                at = move.next;
            }
            offset = record.next;
        }
    }
    int64_t unreached = 0;
    for (bool seen : indexSeen) unreached += seen ? 0 : 1;
    for (bool seen : moveSeen) unreached += seen ? 0 : 1;
    EXPECT_EQ(unreached, 0) << "records that no chain reaches";
    if (overflow != nullptr) {
        *overflow = static_cast<int64_t>(index.size()) / RECORD - HOME_SLOTS;
    }
    return entries;
}

// The 16-bit move word of a coordinate move "e2e4".
inline uint16_t moveWord(const char* text) {
    int32_t from = (text[0] - 'a') + 8 * (text[1] - '1');
    int32_t to = (text[2] - 'a') + 8 * (text[3] - '1');
    return static_cast<uint16_t>(from | (to << 6));
}

} // namespace bookfiles

#endif
