#pragma once
// The text of a failed file-system operation: the system's message, then
// " (os error N)".

#include <string>
#include <system_error>

namespace mf {

std::string os_error_text(int errnum);
inline std::string os_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

}  // namespace mf
