// Which web pages may script our controls: a page URL's origin (scheme,
// host, port) against a list of allowed origins. Patterns are
// "scheme://host" or "scheme://*.host", optionally with ":port"; a pattern
// without a port stands for the scheme's default port, and "*." stands for
// exactly one leading label. Anything that is not a plain absolute http or
// https URL with a host is refused, so a page cannot dress up its address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zel {

bool OriginAllowed(std::string_view url, const std::vector<std::string>& patterns);

}  // namespace zel
