#include "framework/gtk/launch.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <string>

#include "base/fatal.hpp"
#include "framework/app_config.hpp"
#include "framework/assets.hpp"
#include "framework/cache_dir.hpp"
#include "framework/gtk/gtk_app.hpp"
#include "framework/gtk/page_rendering.hpp"
#include "framework/gtk/plugins.hpp"
#include "framework/gtk/single_instance.hpp"
#include "framework/gtk/stop_signals.hpp"
#include "framework/permissions.hpp"
#include "framework/semver.hpp"

namespace mf::fw::gtk {

namespace {

// What the application is built from: the configuration, the parsed version,
// the default icon, the embedded assets and the permission table.
struct Context {
    const AppConfig* config = nullptr;
    SemVer version;
    std::span<const Asset> assets;
    const PermissionTable* permissions = nullptr;
};

std::expected<Context, std::string> build_context() {
    Context ctx;
    ctx.config = &app_config();
    auto version = parse_semver(ctx.config->version);
    if (!version) return std::unexpected(version.error());
    ctx.version = std::move(*version);
    if (ctx.config->icon_rgba.size() !=
        static_cast<std::size_t>(ctx.config->icon_width) * static_cast<std::size_t>(ctx.config->icon_height) * 4)
        return std::unexpected(std::string("the default window icon is damaged"));
    ctx.assets = asset_table();  // only its address: nothing is decompressed here
    ctx.permissions = &app_permissions();
    return ctx;
}

struct ContextJob {
    std::optional<std::expected<Context, std::string>> result;
};

void* context_thread(void* arg) {
    auto* job = static_cast<ContextJob*>(arg);
    try {
        job->result = build_context();
    } catch (const std::exception& e) {
        job->result = std::unexpected(std::string(e.what()));
    }
    return nullptr;
}

// The context is built on a thread of its own with an 8 MiB stack; the main
// thread waits for it.
Context build_context_on_big_stack() {
    constexpr std::size_t kStack = std::size_t{8} * 1024 * 1024;
    ContextJob job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStack);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, context_thread, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) fatal(std::string("failed to spawn a thread with an 8 MiB stack: ") + std::strerror(rc));
    pthread_setname_np(thread, "context");
    pthread_join(thread, nullptr);
    if (!job.result || !*job.result)
        fatal("failed to build the application context: " + (job.result ? job.result->error() : std::string("?")));
    return std::move(**job.result);
}

[[noreturn]] void launch_failed(const std::string& error) { fatal("erreur au lancement de Morrowfell: " + error); }

bool automation_requested(int argc, char** argv) {
#if MORROWFELL_AUTOMATION
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0) return true;
#else
    (void)argc;
    (void)argv;
#endif
    return false;
}

}  // namespace

void launch(int argc, char** argv, LaunchOptions launch) {
    GtkAppOptions options;
    register_opener_plugin(options.commands);
    register_dialog_plugin(options.commands);

    // The handle the application's commands need exists once the
    // application is built (below).
    static AppHandle* handle = nullptr;
    options.invoke = [invoke = std::move(launch.invoke)](InvokeRequest& request) { return invoke(*handle, request); };
    options.window_listener = std::move(launch.window_listener);
    options.close_grace = std::move(launch.close_grace);

    Context ctx = build_context_on_big_stack();
    options.config = ctx.config;

    // The windows' class (X11 WM_CLASS) and Wayland app id are the identifier,
    // the name of the desktop launcher, so a desktop matches windows to it.
    const std::string identifier(ctx.config->identifier);
    g_set_prgname(identifier.c_str());

    choose_page_rendering();
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        launch_failed(std::string("cannot open the display ") + (display ? display : "(DISPLAY is not set)"));
    }
    options.automation = automation_requested(argc, argv);

    // One instance per user: a second launch brings the first one's control
    // window forward and ends. Driven for automation, every launch runs: the
    // checks start several at once.
    SingleInstance instance(identifier, /*unique=*/!options.automation);
    if (instance.handed_over()) {
        std::fflush(nullptr);
        std::exit(0);
    }

    register_core_plugins(options.commands);
    if (auto data = app_data_dir(), cache = app_cache_dir(); data && cache) {
        options.data_dir = *data;
        options.cache_dir = *cache;
    }

    const auto& icon = *ctx.config;
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(const_cast<guchar*>(icon.icon_rgba.data()),
                                                          GDK_COLORSPACE_RGB, TRUE, 8, icon.icon_width,
                                                          icon.icon_height, icon.icon_width * 4, nullptr, nullptr));
    gdk_set_program_class(identifier.c_str());
    gtk_window_set_default_icon(pixbuf.get());
    g_set_application_name(std::string(ctx.config->product_name).c_str());

    auto* app = new GtkApp(std::move(options));
    handle = app;
    instance.on_activate([app] {
        // A control window already on its way out is left to go.
        if (auto* main = app->find(app->config().main_window.label); main && !main->close_wait)
            gtk_window_present(main->window);
    });

    close_on_stop_signals(*app);
    int code = app->run();

    // The loop's exit code is the process's. The application and its
    // state stay alive: photo threads may still hold the handle.
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace mf::fw::gtk
