// Loading the border scheme and the caption button pictures.
#include "player/CaptionButtons.h"

#include "skin/SchemeFile.h"
#include "skin/SkinGdi.h"

namespace player {

namespace {

// A slot's picture, or an empty one (the slot then shows nothing) when it cannot be read.
skin::Image ReadSlotPicture(const skin::ButtonEntry& entry) {
    // Any exception from the picture reader becomes an empty picture, so one bad entry does not
    // stop the rest of the skin file from loading.
    try {
        return skin::ImageFromButtonEntry(entry);
    } catch (const std::exception&) {
        return skin::Image();
    }
}

}  // namespace

// The extension is compared exactly, so it must already be lower case: ".BSC" matches neither
// branch and returns false.
bool LoadBorderScheme(skin::TXovFormEdge& edge,
                      skin::ButtonSlots& slots,
                      const std::vector<uint8_t>& bytes,
                      const std::string& extension) {
    skin::ByteStream stream(bytes);
    if (extension == ".bsc") {
        edge.LoadScheme(stream);
        return true;
    }
    if (extension == ".bsk") {
        // The reader calls back twice over: once with the stream at its border scheme block, and
        // once for each button entry with that entry's slot index.
        skin::ReadSkinFile(
            stream, [&](skin::ByteStream& s) { edge.LoadScheme(s); },
            [&](size_t slot, const skin::ButtonEntry& entry) {
                // Unlike LoadButtonStreams, a picture that came back empty is still supplied here,
                // with the entry's class name.
                slots.Supply(slot, entry.className, ReadSlotPicture(entry));
            });
        return true;
    }
    return false;
}

void LoadButtonStreams(skin::ButtonSlots& slots,
                       const std::vector<std::unique_ptr<package::MemoryStream>>& streams,
                       const std::vector<std::string>& markers) {
    // Only indices present in both the slot table and the marker list are visited; markers beyond
    // the slot count are ignored.
    for (size_t slot = 0; slot < skin::kButtonSlotCount && slot < markers.size(); ++slot) {
        // A slot with an empty marker, no stream or a null stream is skipped and not supplied at
        // all.
        if (markers[slot].empty() || slot >= streams.size() || !streams[slot]) {
            continue;
        }
        const std::vector<uint8_t>& bytes = streams[slot]->Bytes();
        const skin::ButtonEntry entry = skin::ReadButtonStreamItem(bytes.data(), bytes.size());
        const skin::Image picture = ReadSlotPicture(entry);
        // An empty picture is not supplied, so that slot gets no call from this stream.
        if (!picture.Empty()) {
            slots.Supply(slot, entry.className, picture);
        }
    }
}

}  // namespace player
