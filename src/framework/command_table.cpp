#include "framework/command_table.hpp"

#include <cstdio>
#include <cstdlib>

namespace mf::fw {

std::string command_not_found(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

void invoke_or_not_found(const InvokeHandler& handler, InvokeRequest& request) {
    if (!handler || !handler(request)) request.resolve(std::unexpected(command_not_found(request.command)));
}

void command_threw(std::string_view name, std::exception_ptr error) {
    const int length = static_cast<int>(name.size());
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morrowfell: command %.*s failed: %s\n", length, name.data(), e.what());
    } catch (...) {
        std::fprintf(stderr, "morrowfell: command %.*s failed\n", length, name.data());
    }
    std::abort();
}

}  // namespace mf::fw
