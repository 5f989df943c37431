#pragma once
// Owning handles for what GLib, GTK and WebKitGTK hand out: each lets go of
// its value once, with the call that matches how it was obtained.

#include <memory>

#include <glib-object.h>

namespace mf::fw::gtk {

template <auto Release>
struct ReleaseWith {
    template <typename T>
    void operator()(T* p) const {
        Release(p);
    }
};

// A value released by `Release`, e.g. Owned<WebKitUserScript, webkit_user_script_unref>.
template <typename T, auto Release>
using Owned = std::unique_ptr<T, ReleaseWith<Release>>;

template <typename T>
using GObjectPtr = Owned<T, g_object_unref>;
using GCharPtr = Owned<gchar, g_free>;
using GErrorPtr = Owned<GError, g_error_free>;
using GBytesPtr = Owned<GBytes, g_bytes_unref>;
using GVariantPtr = Owned<GVariant, g_variant_unref>;

// A reference of our own to an object we were lent.
template <typename T>
GObjectPtr<T> add_ref(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

// Fills an owning handle through a C out-parameter, e.g.
//   GErrorPtr error; g_file_get_contents(path, &text, &size, out(error));
// The handle holds the value once the full expression has ended.
template <typename Ptr>
class OutParam {
public:
    explicit OutParam(Ptr& owner) : owner_(owner) {}
    ~OutParam() { owner_.reset(raw_); }
    OutParam(const OutParam&) = delete;
    OutParam& operator=(const OutParam&) = delete;
    operator typename Ptr::pointer *() { return &raw_; }

private:
    Ptr& owner_;
    typename Ptr::pointer raw_ = nullptr;
};

template <typename Ptr>
OutParam<Ptr> out(Ptr& owner) {
    return OutParam<Ptr>(owner);
}

}  // namespace mf::fw::gtk
