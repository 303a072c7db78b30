// The page that offers the latest movie player for download, and the names of the files the offer writes.
#pragma once

#include <string>

namespace player {

// Where the page's object element fetches the player installer from.
extern const char kPlayerCabAddress[];

// The page that embeds the confirmation movie `movieFileName` (a file name next to the page, no folder).
std::string BuildDownloadPage(const std::string& movieFileName);

// `pattern` with its "%d" replaced by n (the first "%d" only).
std::string NumberedName(const std::string& pattern, int n);

// The browser's parameter: the page's path, in double quotes when it holds a space.
std::string BrowserParameter(const std::string& pagePath);

}  // namespace player
