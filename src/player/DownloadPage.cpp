// The page that offers the latest movie player for download.
#include "player/DownloadPage.h"

namespace player {

const char kPlayerCabAddress[] = "http://fpdownload.macromedia.com/pub/shockwave/cabs/flash/swflash.cab";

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

std::string NumberedName(const std::string& pattern, int n) {
    const size_t at = pattern.find("%d");
    if (at == std::string::npos) {
        return pattern;
    }
    return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

std::string BrowserParameter(const std::string& pagePath) {
    return pagePath.find(' ') == std::string::npos ? pagePath : "\"" + pagePath + "\"";
}

}  // namespace player
