// The packager's scheme command: a border scheme (".bsc") or skin file (".bsk") made from the pictures, colours
// and button pictures a JSON file lists.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "skin/SchemeWriter.h"

namespace packager {

// The file's bytes from a description; picture paths are taken relative to `baseDir`. `kind` is "bsc" or "bsk"
// (the description's "kind" wins). Every picture is checked to be a readable bitmap or JPEG (a button picture may
// also be an icon). Throws std::runtime_error naming the field at fault.
skin::Bytes BuildScheme(const nlohmann::json& description, const std::filesystem::path& baseDir, std::string kind);

}  // namespace packager
