// Io: moves, squares, scores, times, node counts and positions as text.
#include "board/io.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "board/tools.h"

// Turns squares, moves, scores, times, counts and positions into text in buffers the caller owns,
// and sends some of that text to the log. The formatters take no buffer length, so each buffer
// must have at least the size that io.h gives for its kind. Both move notations go through one
// writer, which joins two square texts, and the position diagram feeds the log routine that also
// runs before a halt.
char* squareToText(int32_t square, char* buffer) {
    buffer[0] = (char)('a' + fileOf(square));
    buffer[1] = (char)('1' + rankOf(square));
    buffer[2] = 0;
    return buffer;
}

// Upper-case files are refused as well; 'e' and '4' give makeSquare(4, 3).
int32_t parseSquare(char file, char rank) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') {
        return NO_SQUARE;
    }
    return makeSquare(file - 'a', rank - '1');
}

// The from- and to-square texts with the separator between them; with a
// promotion (the low 16 bits above 4095) the mark and the piece letter follow.
static char* writeMoveText(Move move, char* buffer, const char* separator,
                           const char* promotionMark, bool lowerCaseLetter) {
    char from[SQUARE_TEXT_SIZE], to[SQUARE_TEXT_SIZE];
    squareToText(getFromSquare(move), from);
    squareToText(getToSquare(move), to);
    // From- and to-square fill 12 bits, at most 4095. The mask keeps the bits above the low 16 out
    // of the test.
    if ((move & 0xffff) > 4095) {
        char letter = promotionLetter[getPromotionPiece(move)];
        // tolower is undefined for negative values other than EOF, hence the cast.
        if (lowerCaseLetter) letter = (char)std::tolower((unsigned char)letter);
        snprintf(buffer, MOVE_TEXT_SIZE, "%s%s%s%s%c", from, separator, to, promotionMark, letter);
    } else {
        snprintf(buffer, MOVE_TEXT_SIZE, "%s%s%s", from, separator, to);
    }
    return buffer;
}

// "e2e4"; the UCI protocol writes the promotion piece in lower case, "e7e8q".
char* moveToText(Move move, char* buffer) {
    return writeMoveText(move, buffer, "", "", true);
}

// "e2-e4", "e7-e8=Q".
char* moveToCoordinateText(Move move, char* buffer) {
    return writeMoveText(move, buffer, "-", "=", false);
}

char* formatScore(int32_t score, char* buffer) {
    // 29999 and 29998 both give "#1", 29997 gives (30001 - 29997) / 2 = 2. On the losing side
    // -29998 gives "-#1".
    if (score > MATE_THRESHOLD) {
        snprintf(buffer, SCORE_TEXT_SIZE, "#%d", (30001 - score) / 2);
    } else if (score < -MATE_THRESHOLD) {
        snprintf(buffer, SCORE_TEXT_SIZE, "-#%d", (score + 30000) / 2);
    } else {
        float value = (float)score;
        snprintf(buffer, SCORE_TEXT_SIZE, "%.2f", (double)value / 100.0);
    }
    return buffer;
}

char* formatTime(int64_t seconds, char* buffer) {
    int64_t hours = (seconds / 3600) % 60;
    int64_t minutes = (seconds / 60) % 60;
    snprintf(buffer, TIME_TEXT_SIZE, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, hours, minutes,
             seconds % 60);
    return buffer;
}

char* formatWithThousands(uint64_t number, char* buffer) {
    char digits[40];
    snprintf(digits, sizeof digits, "%" PRIu64, number);
    int32_t length = (int32_t)strlen(digits);
    // One comma for each full group of three behind the first digit: 7 digits need 7 + 6 / 3 = 9
    // characters. The text is then filled from its end.
    int32_t out = length + (length - 1) / 3;
    buffer[out] = 0;
    int32_t taken = 0;
    for (int32_t i = length - 1; i >= 0; i--) {
        buffer[--out] = digits[i];
        taken++;
        // i > 0 keeps a comma from being put before the first digit, as in "123,456".
        if (taken % 3 == 0 && i > 0) {
            buffer[--out] = ',';
        }
    }
    return buffer;
}

char* getPositionDiagram(const Position* position, char* buffer) {
    char* p = buffer;
    for (int32_t rank = 7; rank >= 0; rank--) {
        for (int32_t file = 0; file < 8; file++) {
            *p++ = pieceSymbol[position->piece[makeSquare(file, rank)]];
        }
        *p++ = '\n';
    }
    // This copy also supplies the terminating zero, which the board lines do not have.
    strcpy(p, position->activeColor == WHITE ? "White to move" : "Black to move");
    return buffer;
}

void logPositionDiagram(const Position* position) {
    char buffer[1032];
    logReport("%s\n", getPositionDiagram(position, buffer));
}

void logMoveWithValue(Move move) {
    char text[MOVE_TEXT_SIZE];
    printOrLog("%s (%d)\n", moveToCoordinateText(move, text), getMoveValue(move));
}

void haltProgram() {
    printOrLog("\nProgram halted. Hit RETURN to continue.");
    // The message has no line break: show it before waiting.
    fflush(stdout);
    // At end of input getchar returns at once, so the program then goes on without waiting.
    getchar();
}

void dumpPositionAndHalt(const Position* position) {
    logPositionDiagram(position);
    haltProgram();
}
