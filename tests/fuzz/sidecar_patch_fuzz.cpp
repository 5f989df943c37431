// fuzz-sources: src/xmp/sidecar.cpp src/app/unicode_text.cpp src/app/utf8.cpp
//
// The sidecar patches on arbitrary text and values. Beyond not crashing or
// reading out of bounds:
// - patching one of our own sidecars that carries a level gives exactly the
//   sidecar that would be made new for the merged values (a level replaces
//   the level, a non-blank comment replaces the comment);
// - patching valid UTF-8 with valid UTF-8 values leaves valid UTF-8.
//
// Input: one flag byte, then NUL-separated fields: existing text, label A,
// comment A, label B, comment B.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/unicode_text.hpp"
#include "xmp/sidecar.hpp"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> fields;
    while (fields.size() < 4) {
        const auto nul = rest.find('\0');
        if (nul == std::string_view::npos) break;
        fields.emplace_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    fields.emplace_back(rest);
    fields.resize(5);
    const std::string& text = fields[0];

    const std::optional<int> rating_b = (flags & 1) ? std::optional<int>(1 + 2 * ((flags >> 2) % 3)) : std::nullopt;
    const std::optional<std::string> label_b = rating_b ? std::optional<std::string>(fields[3]) : std::nullopt;

    // Arbitrary existing text: must not crash; valid stays valid.
    std::string patched = text;
    mf::xmp::patch_sidecar(patched, rating_b, label_b, fields[4]);
    if (mf::is_valid_utf8(text) && mf::is_valid_utf8(fields[3]) && mf::is_valid_utf8(fields[4]))
        require(mf::is_valid_utf8(patched));

    // Our own sidecar with a level, patched: the same as a new one for the merged values.
    const int rating_a = 1 + 2 * ((flags >> 4) % 3);
    std::string own = mf::xmp::new_sidecar(rating_a, fields[1], fields[2]);
    mf::xmp::patch_sidecar(own, rating_b, label_b, fields[4]);
    const bool b_described = !mf::trim_white_space(fields[4]).empty();
    const std::string merged = mf::xmp::new_sidecar(rating_b ? *rating_b : rating_a, label_b ? *label_b : fields[1],
                                                    b_described ? fields[4] : fields[2]);
    require(own == merged);
    return 0;
}
