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

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/records.hpp"
#include "framework/invoke.hpp"

namespace mf {

// The `folder` argument when the arguments are an object whose `folder` is a
// string; nothing otherwise.
std::optional<std::string> folder_from_args_text(std::string_view args);

// The same from the members the bridge noted while checking `args` (see
// fw::InvokeRequest::payload_members), without reading the others; with no
// members noted, from the text.
std::optional<std::string> folder_from_args_text(std::string_view args, std::span<const fw::ArgMember> members);

// The `session` argument, when it and every mark in it are objects whose
// members have the types the records want.
std::optional<Session> session_from_args_text(std::string_view args);

// What session_file_text makes of the `session` argument, written from its
// text with no records in between, when besides the above its version comes
// before its photos (as the page sends it). The photos' names may come in any
// order; a name given twice keeps its later mark.
std::optional<std::string> session_file_text_from_args_text(std::string_view args);

namespace session_text {

using NameHead = std::array<std::uint64_t, 2>;

// Where a mark lies in the request's text, and in the file's text when it
// was written as it was read.
struct MarkPlace {
    std::string_view name;  // the name it stands for
    NameHead head;          // its first bytes, for a quick order
    std::size_t from = 0;   // where its name's token begins
    // Its text in the output, without the separator before it (empty for a
    // mark that holds nothing); kNotWritten for a mark only placed.
    std::size_t written_from = kNotWritten;
    std::size_t written_to = 0;
    static constexpr std::size_t kNotWritten = static_cast<std::size_t>(-1);
};

}  // namespace session_text

// The buffers a save writes the file's text into, which their owner keeps from
// one save to the next: a long session's text (megabytes) then lands in pages
// already mapped rather than faulted in afresh for every save.
struct SessionTextBuffers {
    std::string text;   // the file's text
    std::string spare;  // for putting late marks in order
    std::vector<session_text::MarkPlace> places;
};

// The same into `buffers.text` (emptied first; its storage is reused); false
// where the above gives nothing. The other buffers mean nothing afterwards.
bool session_file_text_from_args_text(std::string_view args, SessionTextBuffers& buffers);

}  // namespace mf
