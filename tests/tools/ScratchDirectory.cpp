/*
 * Makes a uniquely named directory under the system's temporary path, lists the names directly
 * inside it, and deletes the whole tree on destruction.
 */
#include "ScratchDirectory.h"

#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace orvane::tooltest {

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-tool-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern holds the real name only after this call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch directory");
    root = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::set<std::string> ScratchDirectory::entries() const {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(root))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace orvane::tooltest
