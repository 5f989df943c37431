// export_lightroom: XMP sidecars next to the RAW files for Lightroom Classic.
// An existing sidecar is backed up once (the backup is never overwritten),
// then patched as text so that what other tools wrote survives.

#include "app/commands.hpp"
#include "app/raw_index.hpp"
#include "base/atomic_write.hpp"
#include "base/json_write.hpp"
#include "base/regular_file.hpp"
#include "base/temp_name.hpp"
#include "base/utf8.hpp"
#include "xmp/sidecar.hpp"

namespace mf {

namespace {

struct Values {
    std::optional<int> rating;
    std::optional<std::string> label;
};

// The rating and label a level gives; nullopt when the item is skipped.
std::optional<Values> decide(const Item& item, bool include_non, const Labels& labels) {
    if (item.level == "coeur") return Values{5, labels.coeur};
    if (item.level == "peut") return Values{3, labels.peut};
    if (item.level == "non") {
        if (!include_non) return std::nullopt;
        return Values{1, labels.non};
    }
    if (xmp::caption_text(item.comment).empty()) return std::nullopt;
    return Values{};
}

// The RAW path with its extension replaced: IMG_0412.CR3 -> IMG_0412.xmp.
// Indexed names always carry an extension, so the last "." is the name's.
std::string sidecar_path_of(const std::string& raw_path) { return raw_path.substr(0, raw_path.rfind('.')) + ".xmp"; }

// Sidecars are small text files; anything bigger is not one of them.
constexpr std::size_t kMaxSidecarBytes = std::size_t{16} << 20;

}  // namespace

CommandResult export_lightroom(const std::string& raw_folder, const std::vector<Item>& items, bool include_non,
                               const Labels& labels) {
    auto index = index_raw_folder(raw_folder);
    if (!index) return std::unexpected(std::move(index.error()));
    // What an interrupted earlier export left behind goes first.
    remove_stale_temporaries(raw_folder);

    std::uint64_t created = 0;
    std::uint64_t updated = 0;
    std::vector<const std::string*> missing;

    for (const Item& item : items) {
        const auto values = decide(item, include_non, labels);
        if (!values) continue;
        const auto hit = index->find(stem_key(item.name));
        if (hit == index->end()) {
            missing.push_back(&item.name);
            continue;
        }
        const std::string sidecar = sidecar_path_of(hit->second);

        // Only regular files, never through a link: what stands at the path
        // decides before anything is read or written.
        const FileKind kind = file_kind_at(sidecar);
        if (kind == FileKind::absent) {
            const std::string text = xmp::new_sidecar(values->rating, values->label, item.comment);
            if (auto written = write_file_atomic(sidecar, text); !written)
                return std::unexpected(std::move(written.error()));
            ++created;
            continue;
        }
        if (kind != FileKind::regular) return std::unexpected(not_regular_text(sidecar, kind));

        auto old = read_whole_file(sidecar, {.regular_only = true, .max_bytes = kMaxSidecarBytes});
        if (!old) return std::unexpected(std::move(old.error()));
        if (!is_well_formed_utf8(*old)) return std::unexpected(std::string("stream did not contain valid UTF-8"));

        // A sidecar we cannot update without damaging it is left as it is,
        // and nothing is written for it.
        auto text = xmp::updated_sidecar(*old, values->rating, values->label, item.comment);
        if (!text) return std::unexpected(sidecar + ": left unchanged, it cannot be updated safely: " + text.error());
        // A read-only sidecar fails as writing it in place would, before its backup.
        if (auto writable = check_writable_in_place(sidecar); !writable)
            return std::unexpected(std::move(writable.error()));

        const std::string backup = sidecar + ".bak";
        const FileKind backup_kind = file_kind_at(backup);
        if (backup_kind == FileKind::absent) {
            // Written once, never replaced: it keeps the sidecar as first found,
            // and it is on disk before the sidecar it preserves is replaced (a
            // power cut must not leave an empty backup that is never rewritten).
            WriteOptions once;
            once.durable = true;
            once.keep_existing = true;
            if (auto written = write_file_atomic(backup, *old, once); !written)
                return std::unexpected(std::move(written.error()));
        } else if (backup_kind != FileKind::regular) {
            return std::unexpected(not_regular_text(backup, backup_kind));
        }

        if (auto written = write_file_atomic(sidecar, *text); !written)
            return std::unexpected(std::move(written.error()));
        ++updated;
    }

    std::string out =
        "{\"created\":" + std::to_string(created) + ",\"updated\":" + std::to_string(updated) + ",\"missing\":[";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_json_string(out, *missing[i]);
    }
    out += "]}";
    return out;
}

}  // namespace mf
