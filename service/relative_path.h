// The service runs as LocalSystem: a name that a peer or a file list gives
// must stay inside the folder it is joined to.
#pragma once

#include <string>

namespace ostrel {

// True for a relative path made of plain components: not empty, no drive,
// no UNC or rooted form, no ":" anywhere, no empty component, no component
// ending in a dot or blank ("." and ".." among them), no DOS device name
// (either slash counts as a separator, as Windows takes it).
bool IsContainedRelativePath(const std::string& path);

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$ or CONOUT$, in any case and
// with any extension: opening such a name reaches the device, not a file.
bool IsDosDeviceName(const std::string& component);

// A list entry's folder (empty for the folder itself) and file name.
bool IsContainedListEntry(const std::string& folder, const std::string& fileName);

}  // namespace ostrel
