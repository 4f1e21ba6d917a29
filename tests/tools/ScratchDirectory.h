// A fresh directory per test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace orvane::tooltest {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;

    const std::filesystem::path &path() const { return root; }
    std::filesystem::path operator/(const std::string &name) const { return root / name; }

    // Every entry's name, hidden ones included, to see what a run left behind.
    std::set<std::string> entries() const;

private:
    std::filesystem::path root;
};

} // namespace orvane::tooltest
