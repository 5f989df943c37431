// A page may not close its own window: window.close() becomes a no-op before
// the page's scripts run. The web view's "close" signal stays for whoever
// drives the application (WebKitWebDriver closes windows through it).

#include "framework/gtk/page_close.hpp"

#include "framework/gtk/glib_ptr.hpp"

namespace mf::fw::gtk {

void keep_page_from_closing(WebKitUserContentManager* ucm) {
    static constexpr const char* kScript =
        "Object.defineProperty(window, 'close', "
        "{ value: function close() {}, writable: false, configurable: false, enumerable: true });";
    Owned<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
        kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(ucm, script.get());
}

}  // namespace mf::fw::gtk
