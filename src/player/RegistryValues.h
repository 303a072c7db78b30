// The movie's registry values: one value written or read per specification ("writereg:" and "readreg:"). Texts are
// UTF-8, as the movie commands carry them.
#pragma once

#include <string>

namespace player {

// Writes the one value the specification names, creating its key. With lazy write off the key is flushed to disk
// before it is closed. Failures (no rights, a refused specification, data that is no integer) are silent.
void WriteRegistryValue(const std::string& specification, bool lazyWrite);

// "RegFound=nothing|key|value&RegValue=<data>": what was found and the value, or the specification's own data when
// no value could be read. A refused specification reads as a key that does not open.
std::string ReadRegistryValue(const std::string& specification);

}  // namespace player
