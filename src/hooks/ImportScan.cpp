// The byte-by-byte scan for stored function addresses.
#include "hooks/ImportScan.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// The byte of a stored address the scan searches for with memchr: the position within the value where the targets
// have the fewest distinct values, avoiding the bytes code and data are full of (0x00 and 0xFF).
struct Anchor {
    size_t index = 0;
    std::vector<uint8_t> values;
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
        }
    }
    return best;
}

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
    // Every offset is considered, but only offsets whose anchor byte matches are read whole: memchr finds those, one
    // stream per distinct anchor value, merged so that the offsets are visited in ascending order.
    const Anchor anchor = ChooseAnchor(request.targets, width);
    const size_t streams = anchor.values.size();
    std::vector<const uint8_t*> next(streams);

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
            auto find = [&](size_t s, uintptr_t from) {
                const auto* at = reinterpret_cast<const uint8_t*>(from + anchor.index);
                next[s] = at < searchEnd
                              ? static_cast<const uint8_t*>(std::memchr(at, anchor.values[s], size_t(searchEnd - at)))
                              : nullptr;
            };
            for (size_t s = 0; s < streams; ++s) {
                find(s, p);
            }
            while (true) {
                size_t first = streams;
                for (size_t s = 0; s < streams; ++s) {
                    if (next[s] && (first == streams || next[s] < next[first])) {
                        first = s;
                    }
                }
                if (first == streams) {
                    p = stop;
                    break;
                }
                const uintptr_t at = reinterpret_cast<uintptr_t>(next[first]) - anchor.index;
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
                find(first, at + 1);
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
