#pragma once
// The records that cross the bridge, the photo-added event and the session
// file. Readers and writers live in records.cpp / session_file.cpp.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "photos/photo_file.hpp"

namespace mf {

struct Mark {
    std::optional<std::string> level;
    std::string comment;
    std::vector<std::string> emails;
    bool social = false;
};

struct Session {
    std::uint32_t version = 1;
    std::map<std::string, Mark> photos;  // std::string compares bytes: UTF-8 byte order
};

struct Item {
    std::string name;
    std::optional<std::string> level;
    std::string comment;
    std::vector<std::string> emails;
    bool social = false;
};

struct Labels {
    std::string coeur;
    std::string peut;
    std::string non;
};

struct CsvText {
    std::string photo, level, stars, comment, emails, social, yes, coeur, peut, non, none;
};

}  // namespace mf
