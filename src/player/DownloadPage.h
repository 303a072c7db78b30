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

// The author's install or download question with the movie's version put in. The text is a printf-style format
// taking one integer: its first integer conversion (%d, %i, %u, %x, %X, %o with flags, width and precision) gets
// the value and "%%" becomes "%"; any other conversion is kept as written, so no text can make the formatting
// read arguments that are not there.
std::string FormatPrompt(const std::string& format, int value);

}  // namespace player
