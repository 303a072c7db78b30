/*
 * Inflates a zlib stream into a buffer no longer than a requested size, growing the buffer only as
 * output arrives and telling damaged data apart from a stream that simply ends early.
 */
#include "swf/SwfInflate.h"

#include <zlib.h>

#include <algorithm>

#include "swf/SwfMovie.h"

namespace swf {

Inflated InflateUpTo(std::span<const uint8_t> in, size_t size) {
    Inflated result;
    std::vector<uint8_t>& out = result.bytes;
    // Starting at 64 KiB and doubling means asking for 10 MB from a short stream holds only 64
    // KiB.
    out.resize(std::min<size_t>(size, 64 * 1024));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        throw FormatError("zlib initialisation failed");
    }
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    size_t produced = 0;
    while (produced < size) {
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(out.size() - produced);
        const int rc = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - z.avail_out;
        if (rc != Z_OK) {
            // Z_BUF_ERROR means the input ran out without progress, which counts as an early end
            // and not as damage.
            result.broken = rc != Z_STREAM_END && rc != Z_BUF_ERROR;
            break;
        }
        if (produced == out.size() && out.size() < size) {
            out.resize(std::min(size, out.size() * 2));
        }
    }
    inflateEnd(&z);
    out.resize(produced);
    return result;
}

}  // namespace swf
