#pragma once
// save_session's arguments read straight from the request's JSON text into
// the records, with no tree in between: a long session is read in one pass.
// Only the shape the page sends is read this way; for anything else (a record
// in array form, a member of the wrong type, a repeated member, a missing
// version) these give up and the caller reads the arguments through the tree
// readers, whose answers, error texts included, are the rule. What they read
// is always what the tree readers would have read.
//
// `args` is the arguments' text as the bridge checked it (well-formed JSON).

#include <optional>
#include <string>
#include <string_view>

#include "app/records.hpp"

namespace mf {

// The `folder` argument when the arguments are an object whose `folder` is a
// string; nothing otherwise.
std::optional<std::string> folder_from_args_text(std::string_view args);

// The `session` argument, when it and every mark in it are objects whose
// members have the types the records want.
std::optional<Session> session_from_args_text(std::string_view args);

// What session_file_text makes of the `session` argument, written from its
// text with no records in between, when besides the above its version comes
// before its photos (as the page sends it). The photos' names may come in any
// order; a name given twice keeps its later mark.
std::optional<std::string> session_file_text_from_args_text(std::string_view args);

// The same into `out` (emptied first; its storage is reused); false where the
// above gives nothing.
bool session_file_text_from_args_text(std::string_view args, std::string& out);

}  // namespace mf
