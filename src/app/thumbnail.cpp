// The blocking body of the `thumbnail` command: resolve and allow the thumbnail
// folder, then make (or find) the thumbnail.

#include "app/commands.hpp"
#include "base/json_write.hpp"
#include "base/path_name.hpp"
#include "photos/make_thumbnail.hpp"

namespace mf {

CommandResult thumbnail(fw::AppHandle& app, const std::string& path) {
    auto cache = app.app_cache_dir();
    if (!cache) return std::unexpected(cache.error());
    std::string folder = join_path(*cache, "thumbs");
    // The page loads the files through the local-file scheme; done on every
    // request, cached or not. A failure only means the page shows the photo.
    (void)app.allow_directory(folder);
    auto made = make_thumbnail(path, folder);
    if (!made) return std::unexpected(made.error());
    return json_string(*made);
}

}  // namespace mf
