/*
 * Judges, from the bytes received so far, whether a request is complete, still arriving or to be
 * refused. CheckRequestHead makes two passes: the first finds the blank line ending the head while
 * bounding its size and line count; the second rereads the header lines between the request line
 * and that blank line, taking Content-Length and refusing chunked bodies and multiple ranges.
 * RefusalStatusLine gives the status line for each refusal verdict.
 */
#include "RequestGuard.h"

#include <algorithm>
#include <cctype>

namespace {
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A decimal length, or false when it is not one (or does not fit).
bool ParseLength(std::string_view text, std::size_t* out)
{
    // At most 18 digits keeps the value below 10^18, so n * 10 + digit cannot wrap a 64-bit
    // size_t; a longer string is refused even if it has leading zeros.
    if (text.empty() || text.size() > 18)
        return false;
    std::size_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + std::size_t(c - '0');
    }
    *out = n;
    return true;
}
}

HeadCheck CheckRequestHead(std::string_view received, const RequestLimits& limits)
{
    // Lines end in LF with an optional CR before it, as the server reads them.
    std::size_t lines = 0;
    std::size_t start = 0;
    std::size_t headEnd = 0;
    for (;;) {
        const std::size_t lf = received.find('\n', start);
        // No LF yet, or the next LF lies past the limit. With maxHeadBytes 16384, 20000 bytes
        // without an LF give HeadTooLarge, while 100 such bytes give NeedMore.
        if (lf == std::string_view::npos || lf >= limits.maxHeadBytes) {
            if (std::min(received.size(), lf) >= limits.maxHeadBytes)
                return {HeadVerdict::HeadTooLarge, 0};
            return {HeadVerdict::NeedMore, 0};
        }
        const std::string_view line = received.substr(start, lf - start);
        start = lf + 1;
        if (line.empty() || line == "\r") {
            headEnd = start;
            break;
        }
        // The request line, then at most maxHeaderLines header lines.
        if (++lines > limits.maxHeaderLines + 1)
            return {HeadVerdict::TooManyHeaders, 0};
    }

    std::size_t bodyBytes = 0;
    bool haveLength = false;
    bool haveRange = false;
    // The first pass broke only after finding an LF, so this find cannot be npos. A head that
    // starts with its blank line gives pos == headEnd and skips the loop.
    std::size_t pos = received.find('\n') + 1;  // after the request line
    while (pos < headEnd) {
        const std::size_t lf = received.find('\n', pos);
        const std::string_view line = received.substr(pos, lf - pos);
        pos = lf + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        if (SameNameIgnoringCase(name, "Content-Length")) {
            std::size_t length = 0;
            // A repeated Content-Length is accepted only when it has the same value; a different
            // value gives 400.
            if (!ParseLength(value, &length) || (haveLength && length != bodyBytes))
                return {HeadVerdict::BadRequest, 0};
            bodyBytes = length;
            haveLength = true;
        } else if (SameNameIgnoringCase(name, "Transfer-Encoding") && !SameNameIgnoringCase(value, "identity")) {
            return {HeadVerdict::LengthRequired, 0};
        } else if (SameNameIgnoringCase(name, "Range")) {
            // The library's answers to several ranges are malformed (sizes of
            // 0, pieces past the end); one range is all a download resumes with.
            if (haveRange || value.find(',') != std::string_view::npos)
                return {HeadVerdict::SeveralRanges, 0};
            haveRange = true;
        }
    }
    if (bodyBytes > limits.maxBodyBytes)
        return {HeadVerdict::BodyTooLarge, 0};
    const std::size_t total = headEnd + bodyBytes;
    // A head of 200 bytes with Content-Length 50 gives a total of 250. With 230 bytes received,
    // this returns NeedMore with 250, which the waiting room uses as the socket's low-water mark.
    return {received.size() >= total ? HeadVerdict::Complete : HeadVerdict::NeedMore, total};
}

std::string_view RefusalStatusLine(HeadVerdict verdict)
{
    switch (verdict) {
    case HeadVerdict::HeadTooLarge:
    case HeadVerdict::TooManyHeaders:
        return "HTTP/1.1 431 Request Header Fields Too Large";
    case HeadVerdict::BodyTooLarge:
        return "HTTP/1.1 413 Payload Too Large";
    case HeadVerdict::LengthRequired:
        return "HTTP/1.1 411 Length Required";
    case HeadVerdict::BadRequest:
        return "HTTP/1.1 400 Bad Request";
    case HeadVerdict::SeveralRanges:
        return "HTTP/1.1 416 Range Not Satisfiable";
    case HeadVerdict::NeedMore:
    case HeadVerdict::Complete:
        break;
    }
    // Reached only for NeedMore and Complete, which have no status line.
    return {};
}
