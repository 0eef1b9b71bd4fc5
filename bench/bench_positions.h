// The positions of the search benchmarks and of the black-box timing
// checks.
#ifndef CORVANE_BENCH_BENCH_POSITIONS_H
#define CORVANE_BENCH_BENCH_POSITIONS_H

// Holds a fixed table of named chess positions that a benchmark can walk from first to last. Each
// entry pairs a label for the output with the FEN text that sets up the board. The table has no
// end marker, so loops take its length from the array type. Not every position offers a move: in
// "krk" and "mated" the side to move is already checkmated, so code that searches the table must
// cope with a root without legal moves. Changing, adding or removing an entry changes any total
// taken over the table.
struct BenchPosition {
    // Different for each entry and free of blanks, so it can identify a line of column output; the
    // longest, "queens-gambit", has 13 characters.
    const char* name;
    // Holds all six FEN fields, and the later ones matter too. In "fifty" the ending "100 80"
    // means 100 half-moves without a capture or pawn move, the fifty-move limit, at move 80.
    const char* fen;
};

// All phases of the game, castling, en passant, promotions, checks, mates
// and draws.
inline const BenchPosition benchPositions[] = {
    // The perft reference positions.
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"perft3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"perft4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"},
    {"perft5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"},
    {"perft6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    // The module self-test positions.
    {"fen2", "rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R w KQ - 4 11"},
    {"fen3-ep", "8/8/1R5p/q5pk/PR3pP1/7P/8/7K b - g3 0 1"},
    {"san1", "r2qkb1r/ppp2ppp/3p4/5b2/3PN3/n4N2/PPP1QPPP/R3K2R w KQkq - 0 1"},
    {"san2", "r3k2r/n3nppp/3n2P1/8/1q1q4/2B5/1q1pRPPP/5RK1 b kq - 0 1"},
    {"pawns1", "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1"},
    {"pawns2", "4k3/2p5/p2p4/P2P4/1PP3p1/7p/7P/4K3 w - - 0 1"},
    {"pawns3", "4k3/1p6/1P6/1P6/p1P1P1P1/P7/7P/4K3 w - - 0 1"},
    {"pawns4", "4k3/1p6/1P1p4/1P4p1/p1P1P1P1/P7/7P/4K3 w - - 0 1"},
    {"kbnk", "B6k/8/8/8/8/8/8/K6N w - - 0 1"},
    {"krk", "R6k/8/6K1/8/8/8/8/8 b - - 0 1"},
    // Mates, draws and single replies.
    {"mate1", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"},
    {"mate2", "4kb1r/p2n1ppp/4q3/4p1B1/4P3/1Q6/PPP2PPP/2KR4 w k - 1 16"},
    {"mate3", "2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1"},
    {"perpetual", "6k1/6p1/8/7Q/8/r7/q4PPP/6K1 w - - 0 1"},
    {"fifty", "8/8/8/4k3/8/8/8/3QK3 w - - 100 80"},
    {"single", "7k/8/8/8/8/8/6q1/7K w - - 0 1"},
    {"queen", "4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1"},
    {"rooks", "6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1"},
    {"bishop", "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1"},
    {"knights", "3r1r1k/1p3p1p/p2p4/4n1NN/6bQ/1BPq4/P3p1PP/1R5K w - - 0 1"},
    {"stalemate", "k7/8/1Q6/8/8/8/8/7K w - - 0 1"},
    {"promotion", "k7/2P5/1K6/8/8/8/8/8 w - - 0 1"},
    // Openings and middlegames.
    {"italian", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"},
    {"sicilian", "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9"},
    {"french-ep", "rnbqkbnr/ppp2ppp/4p3/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
    {"mated", "rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3"},
    {"check", "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3"},
    {"queens-gambit", "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9"},
    {"open", "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/2KR3R w - - 0 13"},
    // Endgames.
    {"kpk", "8/8/8/8/5k2/8/4P3/4K3 w - - 0 1"},
    {"rook-ending", "8/5pk1/6p1/8/3R4/6P1/5PKP/3r4 w - - 0 1"},
    {"queen-race", "8/P7/8/8/8/8/6kp/4K3 w - - 0 1"},
    {"minor-ending", "8/3k4/2p1b3/1pP5/1P1B4/4K3/8/8 w - - 0 1"},
    {"locked", "4k3/8/8/1p1p1p1p/1P1P1P1P/8/8/4K3 w - - 0 1"},
};

#endif
