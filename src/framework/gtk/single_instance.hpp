#pragma once
// One running instance per user: the first launch owns the application
// identifier on the session bus; a later launch asks it to bring its control
// window forward and ends. Without a session bus every launch runs on its own.

#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "framework/gtk/glib_ptr.hpp"

namespace mf::fw::gtk {

class SingleInstance {
public:
    // Claims `identifier` (after gtk_init). `unique` false: never looks for or
    // hands over to another instance (the automation checks start several).
    SingleInstance(const std::string& identifier, bool unique);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Another instance owns the identifier: it was asked to present itself,
    // and this launch has nothing left to do.
    bool handed_over() const { return handed_over_; }

    // What a later launch asks of this one; runs on the main thread.
    void on_activate(std::function<void()> fn) { activate_ = std::move(fn); }

private:
    static void on_activate_signal(GApplication* app, SingleInstance* instance);

    GObjectPtr<GDBusConnection> bus_;  // none without a session bus
    GObjectPtr<GtkApplication> app_;   // none when running on its own
    bool handed_over_ = false;
    std::function<void()> activate_;
};

}  // namespace mf::fw::gtk
