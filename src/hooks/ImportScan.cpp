// The byte-by-byte scan for stored function addresses.
#include "hooks/ImportScan.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hooks {

uintptr_t ScanWindowEnd(uintptr_t moduleBase, size_t windowSize, uintptr_t programBase, size_t width) {
    const uintptr_t end = moduleBase + windowSize < moduleBase ? UINTPTR_MAX : moduleBase + windowSize;
    if (programBase > moduleBase && programBase < end) {
        return programBase >= width ? programBase - width : 0;
    }
    return end;
}

namespace {

uint64_t ReadValue(uintptr_t at, size_t width) {
    if (width == 8) {
        uint64_t v;
        std::memcpy(&v, reinterpret_cast<const void*>(at), 8);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const void*>(at), 4);
    return v;
}

uintptr_t NextPageAfter(uintptr_t lastByte) {
    return (lastByte & ~(kScanPageSize - 1)) + kScanPageSize;
}

}  // namespace

namespace {

// The byte of a stored address the scan searches for: the position within the value where the targets have the
// fewest distinct values, avoiding the bytes code and data are full of (0x00 and 0xFF).
struct Anchor {
    size_t index = 0;
    std::vector<uint8_t> values;
    std::array<bool, 256> isValue{};
};

Anchor ChooseAnchor(std::span<const uintptr_t> targets, size_t width) {
    Anchor best;
    size_t bestScore = SIZE_MAX;
    for (size_t index = 0; index < width; ++index) {
        std::array<bool, 256> seen{};
        std::vector<uint8_t> values;
        bool common = false;
        for (uintptr_t target : targets) {
            const uint8_t b = uint8_t(uint64_t(target) >> (8 * index));
            common = common || b == 0x00 || b == 0xFF;
            if (!seen[b]) {
                seen[b] = true;
                values.push_back(b);
            }
        }
        const size_t score = values.size() + (common ? 1000 : 0);
        if (score < bestScore) {
            bestScore = score;
            best.index = index;
            best.values = std::move(values);
            best.isValue = seen;
        }
    }
    return best;
}

// Finds the first byte in [from, end) that is one of the anchor's values, or null: one pass over the memory whatever
// the number of values, 64 bytes a step where the processor has the vector instructions (the C library's own byte
// search is a plain loop on some systems).
class AnchorSearch {
public:
    explicit AnchorSearch(const Anchor& anchor) : anchor_(anchor) {
#if defined(__SSE2__)
        for (uint8_t value : anchor.values) {
            needles_[count_++] = _mm_set1_epi8(static_cast<char>(value));
        }
#endif
    }

    const uint8_t* Find(const uint8_t* from, const uint8_t* end) const {
#if defined(__SSE2__)
        while (end - from >= 64) {
            const __m128i any =
                _mm_or_si128(_mm_or_si128(Hits(from), Hits(from + 16)), _mm_or_si128(Hits(from + 32), Hits(from + 48)));
            if (_mm_movemask_epi8(any)) {
                break;  // the sixteen-byte steps below find which byte
            }
            from += 64;
        }
        while (end - from >= 16) {
            if (const int mask = _mm_movemask_epi8(Hits(from))) {
                return from + __builtin_ctz(static_cast<unsigned>(mask));
            }
            from += 16;
        }
#endif
        for (; from < end; ++from) {
            if (anchor_.isValue[*from]) {
                return from;
            }
        }
        return nullptr;
    }

private:
#if defined(__SSE2__)
    __m128i Hits(const uint8_t* at) const {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i hit = _mm_cmpeq_epi8(block, needles_[0]);
        for (size_t i = 1; i < count_; ++i) {
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, needles_[i]));
        }
        return hit;
    }

    __m128i needles_[256];
    size_t count_ = 0;
#endif
    const Anchor& anchor_;
};

}  // namespace

size_t ScanForAddresses(const ScanRequest& request, std::span<const AddressRange> readable, const PatchWriter& write) {
    const size_t width = request.width == 8 ? 8 : 4;
    if (request.limit == 0 || request.targets.empty() || request.begin >= request.end) {
        return 0;
    }
    // Adjacent readable ranges are one: a value may straddle their border.
    std::vector<AddressRange> ranges;
    for (const AddressRange& r : readable) {
        if (r.begin >= r.end) {
            continue;
        }
        if (!ranges.empty() && ranges.back().end == r.begin) {
            ranges.back().end = r.end;
        } else {
            ranges.push_back(r);
        }
    }
    std::vector<uint64_t> targets;
    for (uintptr_t t : request.targets) {
        targets.push_back(width == 8 ? uint64_t(t) : uint32_t(t));
    }
    // Every offset is considered, but only offsets whose anchor byte is one of the targets' are read whole; they are
    // found in ascending order by one search for any of those byte values.
    const Anchor anchor = ChooseAnchor(request.targets, width);
    const AnchorSearch search(anchor);

    size_t count = 0;
    size_t range = 0;
    uintptr_t p = request.begin;
    while (p < request.end) {
        while (range < ranges.size() && ranges[range].end <= p) {
            ++range;
        }
        const bool inside = range < ranges.size() && ranges[range].begin <= p && ranges[range].end - p >= width;
        bool skipPage = !inside;
        if (inside) {
            // Offsets p up to `stop` hold values wholly inside this range.
            const uintptr_t stop = std::min(request.end, ranges[range].end - width + 1);
            const auto* searchEnd = reinterpret_cast<const uint8_t*>(stop + anchor.index);
            auto find = [&](uintptr_t from) {
                const auto* at = reinterpret_cast<const uint8_t*>(from + anchor.index);
                return at < searchEnd ? search.Find(at, searchEnd) : nullptr;
            };
            const uint8_t* next = find(p);
            while (true) {
                if (!next) {
                    p = stop;
                    break;
                }
                const uintptr_t at = reinterpret_cast<uintptr_t>(next) - anchor.index;
                const uint64_t value = ReadValue(at, width);
                for (size_t t = 0; t < targets.size(); ++t) {
                    if (value != targets[t]) {
                        continue;
                    }
                    if (!write(at, t)) {
                        skipPage = true;  // an unwritable value counts as unreadable memory
                        break;
                    }
                    if (++count >= request.limit) {
                        return count;
                    }
                    break;
                }
                if (skipPage) {
                    p = at;
                    break;
                }
                next = find(at + 1);
            }
            if (!skipPage) {
                continue;  // p now stands where a value would run past the range: checked above next time
            }
        }
        // Go on at the page after the one that holds the value's last byte.
        const uintptr_t nextPage = NextPageAfter(p + width - 1);
        if (nextPage <= p) {
            break;  // the address space ends here
        }
        p = nextPage;
    }
    return count;
}

}  // namespace hooks
