// Every read of the player's session of the package goes through here: one reader, one router, the kind of read
// deciding which items are taken and where they go.
#pragma once

#include <functional>
#include <string>

#include "package/ItemRouting.h"
#include "package/XovExeAppender.h"

namespace player {

struct PackageReadRequest {
    package::PackageRead kind = package::PackageRead::First;
    std::string packagePath;  // the file whose package is read; empty: the running executable
    package::ItemRouter::Options routing;
    // Items go to the streams the router picks (settings, movie, in-memory files), not only past the ignored ones.
    bool routeToStreams = false;
    std::string extractPath;  // where extracted files land; empty: the reader's default
    // Connects the reader's progress events before the read.
    std::function<void(package::TXovExeAppender&)> prepare;
};

// Reads the player's session into `items`. Throws the package reader's errors.
void ReadPackage(package::PackageItems& items, const PackageReadRequest& request);

}  // namespace player
