#include "Platform/Foundation/Deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <limits>

namespace Platform {

namespace {

// Raw DEFLATE: negative window bits select a stream without header and trailer.
constexpr int rawWindowBits = -15;
constexpr int memoryLevel = 8;
constexpr std::size_t maxChunk = UINT_MAX;

std::string zlibText(const char* what, const z_stream& stream, int status) {
    std::string text = what;
    if (stream.msg != nullptr) {
        text += ": ";
        text += stream.msg;
    } else {
        text += " (zlib status " + std::to_string(status) + ")";
    }
    return text;
}

struct DeflateStream {
    z_stream stream{};
    bool open = false;
    ~DeflateStream() {
        if (open) deflateEnd(&stream);
    }
};

struct InflateStream {
    z_stream stream{};
    bool open = false;
    ~InflateStream() {
        if (open) inflateEnd(&stream);
    }
};

uInt chunkSize(std::size_t size) { return static_cast<uInt>(std::min(size, maxChunk)); }

// The input, handed to zlib in chunks whose size it can count.
struct Input {
    const std::uint8_t* next;
    std::size_t remaining;

    // Gives the stream the next chunk once it has taken all of the last one.
    void feed(z_stream& stream) {
        if (stream.avail_in != 0 || remaining == 0) return;
        stream.next_in = const_cast<Bytef*>(next);
        stream.avail_in = chunkSize(remaining);
        next += stream.avail_in;
        remaining -= stream.avail_in;
    }
};

// Runs one zlib step `run` into the room of `output` after `produced`, and counts what it wrote.
template <class Run>
int step(z_stream& stream, Bytes& output, std::size_t& produced, Run run) {
    stream.next_out = output.data() + produced;
    stream.avail_out = chunkSize(output.size() - produced);
    const uInt before = stream.avail_out;
    const int status = run();
    produced += before - stream.avail_out;
    return status;
}

}  // namespace

Bytes deflateRaw(ByteView input) {
    DeflateStream holder;
    z_stream& stream = holder.stream;
    int status = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, rawWindowBits, memoryLevel,
                              Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
        throw DeflateError(DeflateError::Code::compressionFailed, zlibText("deflate init", stream, status));
    }
    holder.open = true;

    Bytes output(std::max<std::size_t>(deflateBound(&stream, chunkSize(input.size())), 64));
    std::size_t produced = 0;
    Input in{input.data(), input.size()};
    for (;;) {
        in.feed(stream);
        if (produced == output.size()) output.resize(output.size() * 2);
        const int flush = in.remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
        status = step(stream, output, produced, [&] { return deflate(&stream, flush); });
        if (status == Z_STREAM_END) break;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            throw DeflateError(DeflateError::Code::compressionFailed, zlibText("deflate", stream, status));
        }
    }
    output.resize(produced);
    return output;
}

Bytes inflateRaw(ByteView input, std::size_t maxOutputBytes) {
    InflateStream holder;
    z_stream& stream = holder.stream;
    int status = inflateInit2(&stream, rawWindowBits);
    if (status != Z_OK) {
        throw DeflateError(DeflateError::Code::compressionFailed, zlibText("inflate init", stream, status));
    }
    holder.open = true;

    // Room for one byte beyond the limit, so that exceeding it is seen.
    const std::size_t room =
        maxOutputBytes == std::numeric_limits<std::size_t>::max() ? maxOutputBytes : maxOutputBytes + 1;
    Bytes output(std::min(room, std::max<std::size_t>(input.size() * 4, 1024)));
    std::size_t produced = 0;
    Input in{input.data(), input.size()};
    for (;;) {
        in.feed(stream);
        if (produced == output.size()) {
            output.resize(output.size() <= room / 2 ? output.size() * 2 : room);
        }
        status = step(stream, output, produced, [&] { return inflate(&stream, Z_NO_FLUSH); });
        if (produced > maxOutputBytes) {
            throw DeflateError(DeflateError::Code::outputLimitExceeded,
                               "inflated data exceeds " + std::to_string(maxOutputBytes) + " bytes");
        }
        if (status == Z_STREAM_END) {
            if (stream.avail_in > 0 || in.remaining > 0) {
                throw DeflateError(DeflateError::Code::corruptStream, "data after the end of the DEFLATE stream");
            }
            break;
        }
        if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
            throw DeflateError(DeflateError::Code::corruptStream, zlibText("inflate", stream, status));
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            throw DeflateError(DeflateError::Code::compressionFailed, zlibText("inflate", stream, status));
        }
        // With all input consumed and output room left over, the stream cannot go on.
        if (stream.avail_in == 0 && in.remaining == 0 && stream.avail_out > 0) {
            throw DeflateError(DeflateError::Code::truncatedStream, "the DEFLATE stream ends early");
        }
    }
    output.resize(produced);
    return output;
}

}  // namespace Platform
