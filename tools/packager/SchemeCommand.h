// The packager's scheme command: a border scheme (".bsc") or skin file (".bsk") made from the pictures, colours
// and button pictures a JSON file lists.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "skin/SchemeWriter.h"

namespace packager {

// A description at fault: the message names the field.
class SchemeDescriptionError : public std::runtime_error {
public:
    SchemeDescriptionError(const std::string& field, const std::string& problem)
        : std::runtime_error("scheme " + field + ": " + problem) {}
};

// The file's bytes from a description; picture paths are taken relative to `baseDir`. `kind` is "bsc" or "bsk"
// (the description's "kind" wins). Every picture is checked to be a readable bitmap or JPEG (a button picture may
// also be an icon). Throws SchemeDescriptionError naming the field at fault, or std::runtime_error for a picture
// file that cannot be read.
skin::Bytes BuildScheme(const nlohmann::json& description, const std::filesystem::path& baseDir, std::string kind);

}  // namespace packager
