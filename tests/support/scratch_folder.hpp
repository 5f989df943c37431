#pragma once
// Test helpers for real files: a fresh folder under the system's temporary
// folder, removed with everything in it when the test ends; running a peer
// tool without a shell; running code without root's privileges.

#include <functional>
#include <string>
#include <vector>

namespace mf::test {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // `name` joined to the folder with "/".
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes `bytes` to a file in the folder (created or replaced); its full path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // The whole content of a file in the folder; throws when unreadable.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;  // lstat: a link counts
    std::string make_folder(const std::string& name) const;
    void symlink(const std::string& target, const std::string& name) const;
    // The folder's entry names in the order the system lists them ("." and ".." left out).
    std::vector<std::string> listing() const;
    // Makes the folder tree reachable by any user (for unprivileged runs).
    void open_to_everyone() const;

private:
    std::string path_;
};

struct ToolRun {
    int status = -1;  // exit status, or -1 when the tool could not be run
    std::string out;
};

// Runs argv[0] (looked up in PATH) with the arguments, without a shell; stdout
// is captured, stderr passes through.
ToolRun run_tool(const std::vector<std::string>& argv);
bool tool_available(const std::string& name);

// Runs `body` with permission checks in force: as root it runs in a child
// process switched to the "nobody" user; its returned text comes back.
std::string run_unprivileged(const std::function<std::string()>& body);

}  // namespace mf::test
