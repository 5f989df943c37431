#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the test ends.

#include <string>

namespace mf::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `bytes` to a file in the folder (created or replaced).
    void write(const std::string& name, const std::string& bytes) const;
    // The whole content of a file in the folder; throws when unreadable.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace mf::test
