// The one way the player reads its package.
#include "player/PackageReader.h"

#include "package/Win32PackageFiles.h"

namespace player {

// Sets up an appender over the package, sends each extracted item through the router, then
// extracts the player session.
void ReadPackage(package::PackageItems& items, const PackageReadRequest& request) {
    package::TXovExeAppender appender(package::Win32FileSystem::Instance());
    if (!request.packagePath.empty()) {
        // A given package path is read instead of the running executable.
        appender.SetUseCurrentExeOnExtract(false);
        appender.SetExeFile(request.packagePath);
    }
    if (!request.extractPath.empty()) {
        appender.SetExtractPath(request.extractPath);
    }
    package::ItemRouter router(request.kind, items, request.routing);
    const bool toStreams = request.routeToStreams;
    appender.OnExtractFile = [&router, toStreams](package::TXovExeAppender& sender, std::string& fileName,
                                                  std::string& directory, bool& ignore) {
        // The router's answer decides whether the item is skipped and, when streams are wanted,
        // which stream receives it.
        const package::RoutedItem routed = router.Route(sender.CurrentTag(), fileName, directory);
        ignore = routed.ignore;
        if (toStreams) {
            sender.SetTargetStream(routed.target);
        }
    };
    // Runs after the handler is set, so it can still change any setting before extraction.
    if (request.prepare) {
        request.prepare(appender);
    }
    appender.Extract(package::kPlayerSessionName);
}

}  // namespace player
