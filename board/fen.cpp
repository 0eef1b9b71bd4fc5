// Fen: reading a FEN text into a Position and writing a Position as FEN.
#include "board/fen.h"

#include "board/io.h"
#include "board/position.h"

#include <cstdio>
#include <cstring>

// Converts between FEN text and the board and state fields of a Position. Reading is a chain:
// readFen passes one text pointer through the field readers, each returns the place where it
// stopped, and the first malformed field ends the read. Both directions share two letter tables,
// which readFen and writeFen have built before they use them. readValidatedFen goes on to derive
// the remaining fields and to check the position as a whole.
int32_t fenPieceCode[256];
char fenPieceLetter[16];

namespace {

// readNumber can reach limit * 10 + 9 before it saturates, so a limit must stay below 214748364 to
// fit an int32_t.
constexpr int32_t MAX_HALF_MOVE_CLOCK = 1000;
constexpr int32_t MAX_MOVE_NUMBER = 100000;

bool buildFenTables() {
    // The letters must follow the piece codes from KING upwards, white before black: 'n' at index
    // 5 gets code KING + 5.
    static const char letters[] = "KkRrNnBbPpQq";
    for (int32_t i = 0; i < 256; i++) {
        fenPieceCode[i] = 0;
    }
    for (int32_t i = 0; i < 16; i++) {
        fenPieceLetter[i] = 0;
    }
    for (int32_t code = KING; code <= BLACK_QUEEN; code++) {
        char letter = letters[code - KING];
        fenPieceLetter[code] = letter;
        // Plain char may be signed, and a character above 127 would then give a negative index.
        fenPieceCode[static_cast<unsigned char>(letter)] = code;
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipBlanks(const char* p) {
    while (*p == ' ') {
        p++;
    }
    return p;
}

// Reads the leading digits at p into *value, saturating at limit (so that
// no length of digits can overflow), and returns the first non-digit.
const char* readNumber(const char* p, int32_t limit, int32_t* value) {
    int32_t result = 0;
    for (; isDigit(*p); p++) {
        result = result > limit ? limit + 1 : result * 10 + (*p - '0');
    }
    *value = result > limit ? limit : result;
    return p;
}

// Placement field: returns the character after it, or nullptr when it is
// malformed (a rank beyond its eight files, other than seven "/").
const char* readPlacement(const char* p, Position* position) {
    // The a-file square of the current rank. Seven steps of 8 lead from A8 down to A1, so an
    // eighth separator would leave the board.
    int32_t rankBase = A8;
    int32_t file = 0;
    int32_t separators = 7;
    for (; *p != ' ' && *p != '\0'; p++) {
        char c = *p;
        if (c == '/') {
            if (separators == 0) {
                return nullptr;
            }
            separators--;
            rankBase -= 8;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            // The digit may bring the rank to exactly 8 files. '0' and '9' do not come here: they
            // have no piece code and are refused below.
            file += c - '0';
            if (file > 8) {
                return nullptr;
            }
        } else {
            int32_t code = fenPieceCode[static_cast<unsigned char>(c)];
            if (code == NO_PIECE || file >= 8) {
                return nullptr;
            }
            position->piece[rankBase + file] = code;
            file++;
        }
    }
    return separators == 0 ? p : nullptr;
}

// Castling field, which must be followed by a blank.
const char* readCastling(const char* p, Position* position) {
    position->castlingRights = 0;
    for (; *p != ' '; p++) {
        switch (*p) {
            case 'K': position->castlingRights |= CASTLE_WHITE_SHORT; break;
            case 'Q': position->castlingRights |= CASTLE_WHITE_LONG; break;
            case 'k': position->castlingRights |= CASTLE_BLACK_SHORT; break;
            case 'q': position->castlingRights |= CASTLE_BLACK_LONG; break;
            case '-': position->castlingRights = 0; break;
            // The terminating zero also ends up here, so a text that stops in this field cannot
            // run the loop past its end.
            default: return nullptr;
        }
    }
    return p;
}

const char* readEnPassant(const char* p, Position* position) {
    if (*p == '-') {
        position->enPassantSquare = NO_SQUARE;
        return p + 1;
    }
    if (*p >= 'a' && *p <= 'h' && (p[1] == '3' || p[1] == '6')) {
        position->enPassantSquare = makeSquare(*p - 'a', p[1] - '1');
        return p + 2;
    }
    return nullptr;
}

} // namespace

void initFenTables() {
    // The compiler's guard of a local static builds the tables exactly once,
    // also when several threads get here first at the same time.
    static const bool built = buildFenTables();
    (void)built;
}

int32_t readFen(const char* text, Position* position) {
    initFenTables();
    // readPlacement writes occupied squares only, so the board has to be empty first; files that a
    // rank does not mention stay empty.
    for (int32_t square = A1; square <= H8; square++) {
        position->piece[square] = NO_PIECE;
    }
    const char* p = readPlacement(text, position);
    if (p == nullptr) {
        return -1;
    }
    p = skipBlanks(p);
    if (*p == 'w') {
        position->activeColor = WHITE;
    } else if (*p == 'b') {
        position->activeColor = BLACK;
    } else {
        return -1;
    }
    p = readCastling(skipBlanks(p + 1), position);
    if (p == nullptr) {
        return -1;
    }
    p = readEnPassant(skipBlanks(p), position);
    if (p == nullptr) {
        return -1;
    }
    p = skipBlanks(p);
    const char* end = readNumber(p, MAX_HALF_MOVE_CLOCK, &position->halfMoveClock);
    // At least one digit and a blank behind it are required.
    if (end == p || *end != ' ') {
        return -1;
    }
    int32_t moveNumber;
    readNumber(skipBlanks(end), MAX_MOVE_NUMBER, &moveNumber);
    // Without digits readNumber gives 0, so an absent move number becomes 1, just as a written 0
    // does.
    position->moveNumber = moveNumber < 1 ? 1 : moveNumber;
    return 0;
}

void writeFen(const Position* position, char* out) {
    initFenTables();
    char* p = out;
    for (int32_t rank = 7; rank >= 0; rank--) {
        int32_t emptyRun = 0;
        for (int32_t file = 0; file < 8; file++) {
            int32_t code = position->piece[makeSquare(file, rank)];
            if (code == NO_PIECE) {
                emptyRun++;
                continue;
            }
            if (emptyRun > 0) {
                *p++ = static_cast<char>('0' + emptyRun);
                emptyRun = 0;
            }
            *p++ = fenPieceLetter[code];
        }
        // The run left at the end of a rank: a lone pawn on the e-file writes 4, P and here 3,
        // "4P3".
        if (emptyRun > 0) {
            *p++ = static_cast<char>('0' + emptyRun);
        }
        if (rank > 0) {
            *p++ = '/';
        }
    }
    *p++ = ' ';
    *p++ = position->activeColor == WHITE ? 'w' : 'b';
    *p++ = ' ';
    static const char castlingLetters[] = "KQkq";
    if (position->castlingRights == 0) {
        *p++ = '-';
    }
    // Bit n belongs to letter n, so rights of 5 (bits 0 and 2) give "Kk". Reading back what was
    // written needs the CASTLE_ constants to keep this bit order.
    for (int32_t bit = 0; bit < 4; bit++) {
        if (position->castlingRights & (1u << bit)) {
            *p++ = castlingLetters[bit];
        }
    }
    *p++ = ' ';
    if (position->enPassantSquare == NO_SQUARE) {
        *p++ = '-';
    } else {
        // squareToText also writes a zero byte, which the number text then overwrites.
        p += strlen(squareToText(position->enPassantSquare, p));
    }
    std::snprintf(p, static_cast<size_t>(FEN_TEXT_SIZE - (p - out)), " %" PRId32 " %" PRId32,
                  position->halfMoveClock, position->moveNumber);
}

int32_t readValidatedFen(const char* text, Position* position) {
    if (readFen(text, position) != 0) {
        return -1;
    }
    // validatePosition runs on derived fields, which readFen leaves untouched, so they must be
    // computed first.
    initializePosition(position);
    return validatePosition(position) == POSITION_VALID ? 0 : -1;
}

bool isValidFen(const char* text) {
    Position position = {};
    return readValidatedFen(text, &position) == 0;
}
