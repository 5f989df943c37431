#include "framework/gtk/single_instance.hpp"

#include <cstdio>

#include "framework/gtk/gtk_app.hpp"
#include "framework/gtk/signal.hpp"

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
    GErrorPtr error;
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out(error)));
    if (!bus_) {
        say_alone("no session bus", error.get());
        return;
    }
    GObjectPtr<GtkApplication> app(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    GApplication* gapp = G_APPLICATION(app.get());
    connect<on_activate_signal>(gapp, kActivate, this);
    if (!g_application_register(gapp, nullptr, out(error))) {
        say_alone("cannot claim the application identifier", error.get());
        g_signal_handlers_disconnect_by_data(gapp, this);
        return;
    }
    if (g_application_get_is_remote(gapp)) {
        // The request must be on its way before this process ends.
        g_application_activate(gapp);
        g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
        handed_over_ = true;
    }
    app_ = std::move(app);
}

SingleInstance::~SingleInstance() {
    if (app_) g_signal_handlers_disconnect_by_data(app_.get(), this);
}

void SingleInstance::on_activate_signal(GApplication*, SingleInstance* instance) {
    if (instance->activate_) instance->activate_();
}

}  // namespace mf::fw::gtk
