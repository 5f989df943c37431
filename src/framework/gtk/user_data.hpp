#pragma once
// Data handed to a C API together with a callback. make() allocates it; from
// then on it belongs to the API, which lets go of it through `destroy` (the
// GDestroyNotify handed over with it), or, for a callback called exactly once
// and given no destroy notify, to that callback, which takes it back.

#include <memory>
#include <utility>

#include <gio/gio.h>

#include "framework/gtk/guarded.hpp"

namespace mf::fw::gtk {

template <typename T>
struct UserData {
    template <typename... Args>
    [[nodiscard]] static T* make(Args&&... args) {
        return new T(std::forward<Args>(args)...);
    }

    // The data, lent to a callback called while the API holds it.
    static T& of(gpointer data) { return *static_cast<T*>(data); }

    // The data back from an API that calls its callback once and lets go.
    static std::unique_ptr<T> take(gpointer data) { return std::unique_ptr<T>(static_cast<T*>(data)); }

    static void destroy(gpointer data) { delete static_cast<T*>(data); }
};

// The callback of an asynchronous call whose data is a T: takes the data back
// and calls Finish(source, result, std::unique_ptr<T>), guarded. E.g.
//   g_bus_get(type, nullptr, async_callback<on_bus, Job>, UserData<Job>::make(...));
template <auto Finish, typename T>
void async_callback(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<T> owned = UserData<T>::take(data);
    guarded("finishing an asynchronous call", [&] { Finish(source, result, std::move(owned)); });
}

}  // namespace mf::fw::gtk
