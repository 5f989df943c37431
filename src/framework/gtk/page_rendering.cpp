// How the web pages are drawn, chosen before WebKit starts: its processes
// read these settings once, from the environment they inherit.
//
// WebKit's GPU painting draws a page's pictures on the page's main thread.
// A 24-megapixel photo drawn that way holds the page for seconds where the
// GL is software (no graphics card), and with it every event and key the
// page should answer. Its CPU painting draws on worker threads and leaves
// the main thread free; layers and fades are still composited on the GPU.
// A setting already in the environment is left as it is.

#include <cstdlib>

namespace mf::fw::gtk {

void choose_page_rendering() { setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", /*overwrite=*/0); }

}  // namespace mf::fw::gtk
