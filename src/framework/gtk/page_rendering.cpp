// How the web pages are drawn.
//
// WebKit's GPU painting draws a page's pictures on the page's main thread.
// A 24-megapixel photo drawn that way holds the page for seconds where the
// GL is software (no graphics card), and with it every event and key the
// page should answer. Its CPU painting draws on worker threads and leaves
// the main thread free; layers and fades are still composited on the GPU.
// A setting already in the environment is left as it is.
//
// The compositor otherwise draws the whole window for every frame, even when
// only the logo's breathing dot changed: on software GL that kept three to
// four cores busy for as long as the home or the live screen was shown, and
// took them from the thumbnail workers and the photo decoders. With the
// damage it is told about, it draws only what changed.

#include "framework/gtk/page_rendering.hpp"

#include <cstdlib>
#include <string_view>

#include "framework/gtk/glib_ptr.hpp"

namespace mf::fw::gtk {

namespace {

constexpr std::string_view kDrawOnlyDamage = "UseDamagingInformationForCompositing";

}  // namespace

void choose_page_rendering() { setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", /*overwrite=*/0); }

// A WebKit without the feature draws as before.
void choose_page_features(WebKitSettings* settings) {
    const Owned<WebKitFeatureList, webkit_feature_list_unref> features(webkit_settings_get_all_features());
    for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
        const char* id = webkit_feature_get_identifier(feature);
        if (id && id == kDrawOnlyDamage) webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
}

}  // namespace mf::fw::gtk
