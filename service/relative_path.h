// The service runs as LocalSystem: a name that a peer or a file list gives
// must stay inside the folder it is joined to.
#pragma once

#include <string>

namespace ostrel {

// True for a relative path made of plain components: not empty, no drive,
// no UNC or rooted form, no ":" anywhere, no "." or ".." component, no
// empty component (either slash counts as a separator, as Windows takes it).
bool IsContainedRelativePath(const std::string& path);

// A list entry's folder (empty for the folder itself) and file name.
bool IsContainedListEntry(const std::string& folder, const std::string& fileName);

}  // namespace ostrel
