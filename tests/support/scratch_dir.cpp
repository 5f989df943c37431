/*
 * Creates a unique folder with mkdtemp under TMPDIR, or under /tmp when that is unset or empty,
 * and removes it with all its content on destruction. write, read and exists take names inside it.
 */
#include "support/scratch_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace mf::test {

ScratchDir::ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/mf-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so `templ` then holds the created path.
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

ScratchDir::~ScratchDir() {
    // Every error goes into `ec`, so the destructor never throws; on failure the folder is left
    // behind.
    std::error_code ec;
    // Tests may take permissions away; give them back so removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinked directories are skipped because chmod follows links and would change a folder
        // outside.
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    // The stream's failure state after writing covers both a failed open and a failed write.
    if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file(name));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ScratchDir::exists(const std::string& name) const {
    struct stat st {};
    // lstat counts a dangling link as existing.
    return ::lstat(file(name).c_str(), &st) == 0;
}

}  // namespace mf::test
