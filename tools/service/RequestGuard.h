#pragma once
#include <chrono>
#include <cstddef>
#include <string_view>

// A request is taken on only once all of it has arrived: its head within a
// size and a line count, its body within a size, and the whole within one
// deadline from the first byte waited for. A client that trickles bytes
// therefore holds a worker for the deadline at most, and a request that is
// too large is refused before any of it is read into memory.
struct RequestLimits {
    std::size_t maxHeadBytes = 16 * 1024;  // request line and header lines
    std::size_t maxHeaderLines = 100;
    std::size_t maxBodyBytes = 16 * 1024;  // the program's requests are short forms
    std::chrono::milliseconds deadline{5000};
    // Each write of an answer must make progress within this.
    std::chrono::milliseconds writeTimeout{5000};
};

enum class HeadVerdict {
    NeedMore,        // not all of the request has arrived yet
    Complete,        // head and declared body are all there
    HeadTooLarge,    // 431
    TooManyHeaders,  // 431
    BodyTooLarge,    // 413
    LengthRequired,  // 411: a chunked body has no size known in advance
    BadRequest,      // 400: a length that is not a number, or two that differ
    SeveralRanges,   // 416: more than one byte range asked for
};

struct HeadCheck {
    HeadVerdict verdict = HeadVerdict::NeedMore;
    // Head plus body once the head is complete; 0 before.
    std::size_t requestBytes = 0;
};

// Judges what has arrived of a request so far (the bytes from its start).
HeadCheck CheckRequestHead(std::string_view received, const RequestLimits& limits);

// The status line of a refusal; empty for NeedMore and Complete.
std::string_view RefusalStatusLine(HeadVerdict verdict);
