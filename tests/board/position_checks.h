// Test helpers for positions: the invariant check that every incremental
// field of a Position equals what initializePosition derives from its board,
// and byte-for-byte snapshots for make/unmake round trips.
#ifndef CORVANE_TESTS_BOARD_POSITION_CHECKS_H
#define CORVANE_TESTS_BOARD_POSITION_CHECKS_H

#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "board/position.h"

// Success when every derived field of the position (occupancies, king
// squares, counts, signature, phase, balance, both keys) and its castling
// rights and en-passant square equal those of a freshly initialised copy.
// On failure the message names the first field that differs.
inline ::testing::AssertionResult isPositionConsistent(const Position& position) {
    Position fresh;
    std::memcpy(&fresh, &position, sizeof(Position));
    initializePosition(&fresh);
#define CORVANE_COMPARE_FIELD(field)                                                        \
    if (std::memcmp(&position.field, &fresh.field, sizeof(position.field)) != 0) {          \
        char fen[FEN_TEXT_SIZE];                                                            \
        writeFen(&position, fen);                                                           \
        return ::testing::AssertionFailure() << #field " differs from a fresh position in " \
                                             << fen;                                        \
    }
    CORVANE_COMPARE_FIELD(castlingRights)
    CORVANE_COMPARE_FIELD(enPassantSquare)
    CORVANE_COMPARE_FIELD(allPieces)
    CORVANE_COMPARE_FIELD(piecesOfColor)
    CORVANE_COMPARE_FIELD(piecesOfCode)
    CORVANE_COMPARE_FIELD(kingSquare)
    CORVANE_COMPARE_FIELD(pieceCount)
    CORVANE_COMPARE_FIELD(pawnCount)
    CORVANE_COMPARE_FIELD(materialSignature)
    CORVANE_COMPARE_FIELD(phaseWeight)
    CORVANE_COMPARE_FIELD(phase)
    CORVANE_COMPARE_FIELD(pieceSquareBalance)
    CORVANE_COMPARE_FIELD(hashValue)
    CORVANE_COMPARE_FIELD(pawnHashValue)
#undef CORVANE_COMPARE_FIELD
    return ::testing::AssertionSuccess();
}

inline void expectPositionConsistent(const Position& position) {
    EXPECT_TRUE(isPositionConsistent(position));
}

// A byte copy of a position (padding included), for comparing a position
// before a make with the one after its unmake.
struct PositionSnapshot {
    unsigned char bytes[sizeof(Position)];
};

inline PositionSnapshot takeSnapshot(const Position& position) {
    PositionSnapshot snapshot;
    std::memcpy(snapshot.bytes, &position, sizeof(Position));
    return snapshot;
}

inline ::testing::AssertionResult isSameAsSnapshot(const Position& position,
                                                   const PositionSnapshot& snapshot) {
    if (std::memcmp(snapshot.bytes, &position, sizeof(Position)) == 0) {
        return ::testing::AssertionSuccess();
    }
    char fen[FEN_TEXT_SIZE];
    writeFen(&position, fen);
    return ::testing::AssertionFailure() << "position not restored byte for byte: " << fen;
}

#endif
