/*
 * Builds the not-found answer and answers requests no handler takes; an exception escaping a
 * command becomes a fatal abort carrying its message.
 */
#include "framework/command_table.hpp"

#include <string>
#include <utility>

#include "base/fatal.hpp"

namespace mf::fw {

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

void invoke_or_not_found(const InvokeHandler& handler, InvokeRequest& request) {
    // An empty handler counts as one that declined, so the request is still answered once.
    if (!handler || !handler(request)) request.resolve(std::unexpected(command_not_found(request.command)));
}

void command_threw(std::string_view name, std::exception_ptr error) {
    const std::string what = "morrowfell: command " + std::string(name) + " failed";
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        fatal(what + ": " + e.what());
    } catch (...) {
        fatal(what);
    }
}

}  // namespace mf::fw
