// Which devices are Tendyron tokens, decided from their names alone.
#pragma once

#include <string>

#include "probes/tullon/core/token_platform.h"

namespace zel::tullon {

// HID: after "_1780" (the vendor id), the product id's third digit is 1
// and its second digit is not 0.
bool IsTendyronHidPath(const std::string& path);

// CD-ROM class: the path names the vendor Tendyron and a 1.x revision.
bool IsTendyronCdromPath(const std::string& path);

// PC/SC: the maker's reader name begins the reader's name.
bool IsTendyronReaderName(const std::string& name);

// Older systems may not give CD-ROM interfaces the class property.
bool CdromNeedsClassProperty(const OsVersionFacts& version);

// The mutex label for low-integrity processes exists from Windows NT 6.0.
bool MutexNeedsLowIntegrityLabel(const OsVersionFacts& version);

// Case-insensitive (ASCII) search.
bool ContainsIgnoringCase(const std::string& text, const std::string& part);

}  // namespace zel::tullon
