#pragma once
// The buffers save_session makes the session file's text in
// (app/session_arg_text.hpp), kept from one save to the next: a long
// session's text (megabytes) then lands in pages already mapped instead of
// pages faulted in afresh for every save.

#include <cstddef>
#include <mutex>

#include "app/session_arg_text.hpp"

namespace mf {

// The kept buffers for as long as this object lives, when no other save is
// using them; otherwise buffers of its own, let go with it. On release, a
// kept buffer larger than kKeepBytes is let go too, so one huge session does
// not hold its memory for the rest of the run.
class KeptSessionTextBuffer {
public:
    static constexpr std::size_t kKeepBytes = std::size_t{64} << 20;

    KeptSessionTextBuffer();
    ~KeptSessionTextBuffer();
    KeptSessionTextBuffer(const KeptSessionTextBuffer&) = delete;
    KeptSessionTextBuffer& operator=(const KeptSessionTextBuffer&) = delete;

    SessionTextBuffers& operator*() { return *buffers_; }
    SessionTextBuffers* operator->() { return buffers_; }

private:
    std::unique_lock<std::mutex> lock_;
    SessionTextBuffers own_;
    SessionTextBuffers* buffers_ = &own_;
};

}  // namespace mf
