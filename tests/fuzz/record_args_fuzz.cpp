// The argument readers on any JSON value. Beyond not crashing: every failure
// has a reason text, and a Session or Mark that reads is written compactly
// and reads back the same.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/records_json.hpp"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

template <class T>
void read_or_reason(const std::expected<T, std::string>& r) {
    if (!r) require(!r.error().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return 0;

    read_or_reason(mf::parse_items(value));
    read_or_reason(mf::read_labels(value));
    read_or_reason(mf::read_csv_text(value));
    read_or_reason(mf::parse_session_photos(value));

    if (const auto session = mf::read_session(value)) {
        std::string out;
        mf::write_session_json(out, *session);
        const auto back = mf::read_session(nlohmann::json::parse(out));
        require(back.has_value());
        std::string out2;
        mf::write_session_json(out2, *back);
        require(out2 == out);
    } else {
        require(!session.error().empty());
    }

    if (const auto mark = mf::read_mark(value)) {
        std::string out;
        mf::write_mark_json(out, *mark);
        const auto back = mf::read_mark(nlohmann::json::parse(out));
        require(back.has_value());
        std::string out2;
        mf::write_mark_json(out2, *back);
        require(out2 == out);
    } else {
        require(!mark.error().empty());
    }
    return 0;
}
