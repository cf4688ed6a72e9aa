#include "common/page_origin.h"

#include <optional>

namespace zel {
namespace {

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Lower(c);
  return lowered;
}

const char* DefaultPort(const std::string& scheme) {
  if (scheme == "http") return "80";
  if (scheme == "https") return "443";
  return nullptr;
}

bool IsDigits(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string WithoutLeadingZeros(std::string_view digits) {
  const size_t first = digits.find_first_not_of('0');
  return std::string(first == std::string_view::npos ? digits.substr(digits.size() - 1) : digits.substr(first));
}

// Lower-case letters, digits and hyphens in non-empty labels: no escapes,
// no brackets, no trailing dot.
bool IsPlainHost(const std::string& host) {
  if (host.empty() || host.front() == '.' || host.back() == '.') return false;
  char previous = '\0';
  for (char c : host) {
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '-' && c != '.') return false;
    if (c == '.' && previous == '.') return false;
    previous = c;
  }
  return true;
}

// "scheme://authority" up to the first path, query or fragment character;
// a backslash ends the authority as browsers read it. Userinfo is refused:
// "https://bank.example@evil.test/" is evil.test's page.
std::optional<Origin> ParseOrigin(std::string_view text, bool allowWildcard) {
  const size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Origin origin;
  origin.scheme = Lowered(text.substr(0, colon));
  const char* defaultPort = DefaultPort(origin.scheme);
  if (!defaultPort) return std::nullopt;
  std::string_view authority = text.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  const size_t portColon = authority.find(':');
  origin.port = defaultPort;
  if (portColon != std::string_view::npos) {
    const std::string_view port = authority.substr(portColon + 1);
    if (!IsDigits(port)) return std::nullopt;
    origin.port = WithoutLeadingZeros(port);
    authority = authority.substr(0, portColon);
  }
  origin.host = Lowered(authority);
  const bool wildcard = allowWildcard && origin.host.rfind("*.", 0) == 0;
  if (!IsPlainHost(wildcard ? origin.host.substr(2) : origin.host)) return std::nullopt;
  return origin;
}

bool HostMatches(const std::string& pattern, const std::string& host) {
  if (pattern.rfind("*.", 0) != 0) return pattern == host;
  const std::string suffix = pattern.substr(1);
  if (host.size() <= suffix.size()) return false;
  const std::string label = host.substr(0, host.size() - suffix.size());
  return host.compare(label.size(), suffix.size(), suffix) == 0 && label.find('.') == std::string::npos;
}

}  // namespace

bool OriginAllowed(std::string_view url, const std::vector<std::string>& patterns) {
  const std::optional<Origin> page = ParseOrigin(url, false);
  if (!page) return false;
  for (const std::string& text : patterns) {
    const std::optional<Origin> pattern = ParseOrigin(text, true);
    if (pattern && pattern->scheme == page->scheme && pattern->port == page->port &&
        HostMatches(pattern->host, page->host)) {
      return true;
    }
  }
  return false;
}

}  // namespace zel
