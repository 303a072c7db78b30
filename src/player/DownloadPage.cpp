// The page that offers the latest movie player for download.
#include "player/DownloadPage.h"

#include <cstdio>
#include <cstring>

namespace player {

const char kPlayerCabAddress[] = "http://fpdownload.macromedia.com/pub/shockwave/cabs/flash/swflash.cab";

// The page is one string with CRLF line ends; the movie name goes as given into the movie
// parameter's value.
std::string BuildDownloadPage(const std::string& movieFileName) {
    std::string page;
    page += "<HTML>\r\n";
    page += "<OBJECT classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\"";
    page += "codebase=\"";
    page += kPlayerCabAddress;
    page += "#version=77,0,99,0\"";
    page += "WIDTH=\"550\" HEIGHT=\"400\" id=\"success loading flash\"><PARAM NAME=movie VALUE=\"";
    page += movieFileName;
    page += "\"> <PARAM NAME=quality VALUE=high>\r\n";
    page += "<PARAM NAME=bgcolor VALUE=#FFFFFF>\r\n";
    page += "</OBJECT></HTML>";
    return page;
}

// Example: "page%d.htm" with 3 gives "page3.htm"; a pattern without "%d" comes back unchanged.
std::string NumberedName(const std::string& pattern, int n) {
    const size_t at = pattern.find("%d");
    if (at == std::string::npos) {
        return pattern;
    }
    return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

std::string BrowserParameter(const std::string& pagePath) {
    // Only a space causes quoting. Example: C:\My Files\a.htm becomes "C:\My Files\a.htm" with
    // quotes around it.
    return pagePath.find(' ') == std::string::npos ? pagePath : "\"" + pagePath + "\"";
}

std::string FormatPrompt(const std::string& format, int value) {
    std::string out;
    bool used = false;
    size_t i = 0;
    // A single pass: plain characters are copied, and each '%' becomes a literal '%' for "%%", the
    // formatted value for the first integer conversion, or itself copied as written.
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0", format[j])) {
            ++j;
        }
        // widthStart marks where the width begins, so the width and precision together are what
        // the 16-character limit counts.
        const size_t widthStart = j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
            ++j;
        }
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
                ++j;
            }
        }
        const size_t specEnd = j;
        // Length modifiers are skipped but left out of spec, so the value is always formatted as
        // an int. Example: "%5ld" is formatted as "%5d".
        while (j < format.size() && std::strchr("hlL", format[j])) {
            ++j;
        }
        const bool integer = j < format.size() && std::strchr("diuxXo", format[j]);
        // Only the '%' itself is copied here; scanning resumes at the next character, so the rest
        // of the conversion comes out as plain text.
        if (!integer || used || j - widthStart > 16) {
            out += format[i++];  // kept as written
            continue;
        }
        const std::string spec = format.substr(i, specEnd - i) + format[j];
        char buffer[64];
        // Example: "Version %3d?" with 7 gives "Version   7?".
        std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
        out += buffer;
        used = true;
        i = j + 1;
    }
    return out;
}

}  // namespace player
