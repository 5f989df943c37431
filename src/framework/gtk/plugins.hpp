#pragma once
// The framework's own plugin families (window, app and the permission table)
// and the application's two plugins (opener, dialog). Start-up registers them
// once, in this order: register_opener_plugin, register_dialog_plugin, then
// register_core_plugins (declared with the registry).
//
// Argument shapes of the page calls (compact JSON objects):
//   plugin:window|is_maximized, is_fullscreen             {"label"?}      -> bool
//   plugin:window|toggle_maximize, internal_toggle_maximize,
//                 start_dragging                           {"label"?}      -> null
//   plugin:window|set_fullscreen                           {"label"?, "value": bool} -> null
//     (window functions always act on the calling window; "label" is read
//     only to refuse a call meant for another window)
//   plugin:app|version, name, identifier                   {}              -> string
//   plugin:dialog|open  {"options": {"directory"?, "multiple"?, "title"?, "defaultPath"?,
//                                   "filters"?: [{"name", "extensions": [..]}]}}
//                                                        -> path, [paths] or null (cancelled)
//   plugin:dialog|save  {"options": {"title"?, "defaultPath"?, "filters"?}} -> path or null
//   plugin:dialog|message {"message", "title"?, "kind"?: "info"|"warning"|"error"} -> null
//   plugin:opener|open_url           {"url"}              -> null
//   plugin:opener|reveal_item_in_dir {"path"} or {"paths": [..]} -> null

#include "framework/gtk/framework_commands.hpp"
