// Where the PIN unblock libraries may be loaded from. A page names the
// provider library, so that name only selects one of the libraries the
// machine registered (the CSPs' image paths and the vendors' libraries);
// it is never handed to the loader itself. The two fixed libraries are
// loaded by full path, never through the search path.
#pragma once

#include <string>
#include <vector>

namespace zel::raprint {

enum class LibraryNameForm {
  kFileName,   // "vendor.dll"
  kLocalPath,  // "C:\folder\vendor.dll"
  kRefused,    // UNC and device paths, URLs, relative paths with folders, drive-relative or rooted paths
};

LibraryNameForm FormOfLibraryName(const std::string& name);

// The registered library that `name` names, as a full path: a file name
// matches a registered library's file name, a local path the whole
// registered path (letter case aside). A registered bare file name lives
// in `systemFolder` (with its trailing backslash). Empty when none matches.
std::string RegisteredLibraryPath(const std::string& name, const std::vector<std::string>& registered,
                                  const std::string& systemFolder);

}  // namespace zel::raprint
