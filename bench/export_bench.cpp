// The hand-off at the end of a shoot: export_lightroom of 5,000 items into a
// RAW folder of 5,000 RAW files, half of them with a sidecar already, against
// the floor of writing as many files of the same sizes with a plain loop; and
// save_csv of 5,000 rows. Prints the export / floor ratio at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/commands.hpp"

namespace {

namespace fs = std::filesystem;

// Sets the number of items exported, the number of RAW files in the folder and the items counted
// per iteration of both timed benchmarks.
constexpr int kCount = 5000;

// Pads to five digits, so 42 gives "IMG_00042". The same stem names the item's .JPG, the .CR3 and
// the .xmp, which pairs each item with its files in the RAW folder.
std::string name_of(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "IMG_%05d", i);
    return buf;
}

// Any failure to open, or a short write, aborts the whole run instead of returning an error.
void write_file(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
}

// A sidecar as an editor leaves it: develop settings in attributes, some elements.
std::string foreign_sidecar(int i) {
    std::string text =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\"\n"
        "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
        "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
        "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
        "    xmp:Rating=\"2\"\n"
        "    tiff:Make=\"Canon\"\n";
    // Adds sixty develop-setting attributes whose values depend on the photo, e.g. i = 2, k = 0
    // gives crs:Setting0="14", so no two sidecars are the same.
    for (int k = 0; k < 60; ++k)
        text += "    crs:Setting" + std::to_string(k) + "=\"" + std::to_string(i * 7 + k) + "\"\n";
    text +=
        "    crs:HasSettings=\"True\">\n"
        "   <xmp:Label>Purple</xmp:Label>\n"
        "  </rdf:Description>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n";
    return text;
}

// Levels cycle coeur, peut, non by i % 3, but every fourth item (i % 4 == 3) has none. Odd items
// get a comment with outer spaces, an accent, & and <. Every fifth item is marked social.
std::vector<mf::Item> make_items() {
    static const char* levels[] = {"coeur", "peut", "non"};
    std::vector<mf::Item> items;
    items.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        mf::Item item;
        item.name = name_of(i) + ".JPG";
        if (i % 4 != 3) item.level = levels[i % 3];
        item.comment = i % 2 ? "  Belle lumière, à garder & retoucher <3  " : "Sans commentaire particulier";
        item.emails = {"modele@example.fr", "assistant@example.org"};
        item.social = i % 5 == 0;
        items.push_back(std::move(item));
    }
    return items;
}

// An empty TMPDIR counts as unset. mkdtemp fills in the XXXXXX in place through the string's
// writable buffer and aborts the run on failure.
std::string scratch_root() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mf-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// Removing the folder first drops the sidecars and backups of the previous export, so every
// iteration starts from the same state. Even numbers get a sidecar, which gives 2,500 of the
// 5,000.
void fill_raw_folder(const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < kCount; ++i) {
        write_file(folder + "/" + name_of(i) + ".CR3", "raw bytes stand-in");
        if (i % 2 == 0) write_file(folder + "/" + name_of(i) + ".xmp", foreign_sidecar(i));
    }
}

// Sizes of the files one export writes (sidecars and new backups), measured once.
std::vector<std::size_t>& written_sizes() {
    // Filled by BM_ExportLightroom and read by BM_PlainWriteFloor. The floor therefore needs the
    // export to have run first in the same process, which the registration order below provides.
    static std::vector<std::size_t> sizes;
    return sizes;
}

void BM_ExportLightroom(benchmark::State& state) {
    const std::string root = scratch_root();
    const std::string raw = root + "/raw";
    const auto items = make_items();
    const mf::Labels labels{"Vert", "Jaune", "Rouge"};
    for (auto _ : state) {
        // Rebuilding the folder is left out of the timing, so only export_lightroom is measured.
        state.PauseTiming();
        fill_raw_folder(raw);
        state.ResumeTiming();
        auto answer = mf::export_lightroom(raw, items, true, labels);
        if (!answer) state.SkipWithError(answer.error().c_str());
        benchmark::DoNotOptimize(answer);
    }
    auto& sizes = written_sizes();
    sizes.clear();
    // Reads the folder as the last export left it: the size of every .xmp and .bak file there.
    for (const auto& entry : fs::directory_iterator(raw)) {
        const auto ext = entry.path().extension();
        if (ext == ".xmp" || ext == ".bak") sizes.push_back(entry.file_size());
    }
    state.counters["files_written"] = static_cast<double>(sizes.size());
    state.SetItemsProcessed(state.iterations() * kCount);
    fs::remove_all(root);
}

void BM_PlainWriteFloor(benchmark::State& state) {
    const auto& sizes = written_sizes();
    if (sizes.empty()) {
        state.SkipWithError("run after BM_ExportLightroom");
        return;
    }
    const std::string root = scratch_root();
    const std::string folder = root + "/plain";
    // Makes one buffer as long as the largest file. Each write takes the first sizes[i] bytes of
    // it, so the files get the export's sizes without a buffer each.
    const std::string bytes(*std::max_element(sizes.begin(), sizes.end()), 'x');
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        state.ResumeTiming();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string path = folder + "/" + std::to_string(i) + ".xmp";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), sizes[i]) != static_cast<ssize_t>(sizes[i])) std::abort();
            ::close(fd);
        }
    }
    state.counters["files_written"] = static_cast<double>(sizes.size());
    fs::remove_all(root);
}

void BM_SaveCsv(benchmark::State& state) {
    const std::string root = scratch_root();
    const auto items = make_items();
    const mf::CsvText text{"Photo", "Niveau",       "Étoiles",   "Commentaire", "E-mails",  "Réseaux sociaux",
                           "Oui",   "Coup de cœur", "Peut-être", "Non",         "Sans note"};
    for (auto _ : state) {
        // Writes over the same list.csv on every iteration.
        auto answer = mf::save_csv(root + "/list.csv", items, text);
        if (!answer) state.SkipWithError(answer.error().c_str());
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    fs::remove_all(root);
}

// Fixed iteration counts keep runs short. The export benchmark must stay registered before the
// floor, which reads its sizes.
BENCHMARK(BM_ExportLightroom)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainWriteFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveCsv)->Unit(benchmark::kMillisecond)->Iterations(20);

// Keeps the console output and remembers each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Runs that ended with an error are not recorded, so a failed benchmark gives no time for the
    // ratio.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double export_ms = 0, floor_ms = 0;
    for (const auto& [name, ms] : reporter.times) {
        // Matches by prefix because a run's name carries suffixes such as its iteration count.
        if (name.starts_with("BM_ExportLightroom")) export_ms = ms;
        if (name.starts_with("BM_PlainWriteFloor")) floor_ms = ms;
    }
    // Prints the ratio only when both benchmarks ran and recorded a time.
    if (export_ms > 0 && floor_ms > 0)
        std::printf("export_lightroom / plain-write floor: %.2f (%.1f ms vs %.1f ms)\n", export_ms / floor_ms,
                    export_ms, floor_ms);
    benchmark::Shutdown();
    return 0;
}
