// The positions of the search benchmarks and of the black-box timing
// checks: every phase of a game, castling, en passant, promotions, checks.
#ifndef CORVANE_BENCH_SEARCH_POSITIONS_H
#define CORVANE_BENCH_SEARCH_POSITIONS_H

struct SearchBenchPosition {
    const char* name;
    const char* fen;
};

inline const SearchBenchPosition searchBenchPositions[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"sicilian", "r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 2 6"},
    {"en-passant", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
    {"middlegame", "r2q1rk1/pp1bbppp/2n1pn2/3p4/2PP4/2N1PN2/PP1QBPPP/R3KB1R w KQ - 3 10"},
    {"check", "rnbqk1nr/pppp1ppp/8/4p3/1b1PP3/8/PPP2PPP/RNBQKBNR w KQkq - 1 3"},
    {"rook-ending", "8/5pk1/6p1/3R4/r7/6P1/5PK1/8 b - - 0 40"},
    {"pawn-race", "8/1p6/8/2P5/5k2/8/6p1/3K4 w - - 0 50"},
    {"promotion", "3r2k1/1P3ppp/8/8/8/8/5PPP/6K1 w - - 0 30"},
    {"queens", "3q2k1/5pp1/7p/8/8/1Q5P/5PP1/6K1 w - - 0 35"},
};

#endif
