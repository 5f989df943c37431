#include "framework/gtk/single_instance.hpp"

#include <cstdio>
#include <exception>

#include "framework/gtk/gtk_app.hpp"

namespace mf::fw::gtk {

namespace {

void say_alone(const char* why, const GError* error) {
    std::fprintf(stderr, "morrowfell: %s (%s): this launch runs on its own, without looking for a running one\n", why,
                 error != nullptr ? error->message : "no reason given");
}

}  // namespace

SingleInstance::SingleInstance(const std::string& identifier, bool unique) {
    if (!unique) return;
    // The bus is looked up first so that its absence is said with its reason;
    // the application then uses the same shared connection.
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus_ == nullptr) {
        say_alone("no session bus", error);
        g_clear_error(&error);
        return;
    }
    app_ = gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(app_, "activate", G_CALLBACK(on_activate_signal), this);
    if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
        say_alone("cannot claim the application identifier", error);
        g_clear_error(&error);
        g_signal_handlers_disconnect_by_data(app_, this);
        g_clear_object(&app_);
        return;
    }
    if (g_application_get_is_remote(G_APPLICATION(app_))) {
        // The request must be on its way before this process ends.
        g_application_activate(G_APPLICATION(app_));
        g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
        handed_over_ = true;
    }
}

SingleInstance::~SingleInstance() {
    if (app_ != nullptr) {
        g_signal_handlers_disconnect_by_data(app_, this);
        g_object_unref(app_);
    }
    if (bus_ != nullptr) g_object_unref(bus_);
}

void SingleInstance::on_activate_signal(GApplication*, gpointer self) {
    auto* instance = static_cast<SingleInstance*>(self);
    try {
        if (instance->activate_) instance->activate_();
    } catch (const std::exception& e) {
        fatal(std::string("internal error bringing the window forward: ") + e.what());
    }
}

}  // namespace mf::fw::gtk
