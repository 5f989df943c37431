/*
 * Lends one save at a time the process-wide buffers and trims them on release.
 */
#include "app/kept_session_text.hpp"

#include <string>

namespace mf {

namespace {

std::mutex g_kept_mutex;
SessionTextBuffers g_kept;  // under g_kept_mutex

}  // namespace

// With try_to_lock a concurrent save does not wait; it keeps buffers_ pointing at own_.
KeptSessionTextBuffer::KeptSessionTextBuffer() : lock_(g_kept_mutex, std::try_to_lock) {
    if (lock_.owns_lock()) buffers_ = &g_kept;
}

KeptSessionTextBuffer::~KeptSessionTextBuffer() {
    if (!lock_.owns_lock()) return;
    for (std::string* b : {&g_kept.text, &g_kept.spare})
        if (b->capacity() > kKeepBytes) std::string().swap(*b);
    if (g_kept.places.capacity() * sizeof(g_kept.places[0]) > kKeepBytes) decltype(g_kept.places)().swap(g_kept.places);
}

}  // namespace mf
