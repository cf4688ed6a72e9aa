/*
 * Answers the NetworkFacts questions for the running machine: the connection state from WinINet,
 * the adapter list from GetAdaptersInfo copied into AdapterFacts, and one read of the echo page
 * over HTTP. The adapter buffer is held by a unique_ptr while its Next links are walked, so every
 * AdapterFacts is copied out before the buffer is freed.
 */
#include "lua/ivrel/network_win32.h"

#include <windows.h>
#include <iphlpapi.h>
#include <wininet.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/win/unique_handle.h"
#include "lua/ivrel/address_echo_url.h"

namespace zel_lua {
namespace {

// Room for one adapter record, enough on most machines; a longer list is read again at its size.
constexpr ULONG kFirstAdapterBufferSize = 648;
constexpr DWORD kEchoReadSize = 512;
constexpr char kEchoAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
constexpr char kEchoHeaders[] = "Accept: */*\r\n\r\n";
constexpr DWORD kEchoFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;

std::unique_ptr<unsigned char[]> ReadAdapterList() {
  ULONG size = kFirstAdapterBufferSize;
  auto buffer = std::make_unique<unsigned char[]>(size);
  DWORD result = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get()), &size);
  // On overflow the first call stores the size it needs in size, and the second call is made at
  // exactly that size; any other failure, including one on the second call, gives nullptr.
  if (result == ERROR_BUFFER_OVERFLOW) {
    buffer = std::make_unique<unsigned char[]>(size);
    result = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get()), &size);
  }
  if (result != ERROR_SUCCESS) return nullptr;
  return buffer;
}

// The API's fixed arrays need not end in a NUL, so the text stops at the first NUL or at the
// array's capacity.
std::string FixedText(const char* text, std::size_t capacity) { return std::string(text, strnlen(text, capacity)); }

AdapterFacts FactsOf(const IP_ADAPTER_INFO& adapter) {
  AdapterFacts facts;
  facts.description = FixedText(adapter.Description, sizeof adapter.Description);
  const IP_ADDRESS_STRING& firstIp = adapter.IpAddressList.IpAddress;
  facts.firstIpAddress = FixedText(firstIp.String, sizeof firstIp.String);
  // The reported length is clamped to the Address array, so a larger AddressLength never copies
  // past it.
  const std::size_t length = std::min<std::size_t>(adapter.AddressLength, sizeof adapter.Address);
  facts.hardwareAddress.assign(adapter.Address, adapter.Address + length);
  return facts;
}

}  // namespace

bool SystemNetwork::IsOnline() const {
  DWORD flags = 0;
  // Online needs both a successful call and a clear offline flag.
  return InternetGetConnectedState(&flags, 0) && (flags & INTERNET_CONNECTION_OFFLINE) == 0;
}

std::optional<std::vector<AdapterFacts>> SystemNetwork::Adapters() const {
  std::unique_ptr<unsigned char[]> list = ReadAdapterList();
  if (!list) return std::nullopt;
  std::vector<AdapterFacts> adapters;
  // The last record's Next is null, which ends the walk.
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_INFO*>(list.get()); adapter != nullptr;
       adapter = adapter->Next) {
    adapters.push_back(FactsOf(*adapter));
  }
  return adapters;
}

std::optional<std::string> SystemNetwork::EchoPageStart() const {
  zel::UniqueInternetHandle session(InternetOpenA(kEchoAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return std::nullopt;
  const std::string url = AddressEchoUrl();
  zel::UniqueInternetHandle page(InternetOpenUrlA(session.Get(), url.c_str(), kEchoHeaders,
                                                  sizeof kEchoHeaders - 1, kEchoFlags, 0));
  if (!page) return std::nullopt;
  // The one extra zeroed byte stays after whatever is read; only the first 512 bytes of the page
  // are ever seen.
  char buffer[kEchoReadSize + 1] = {};
  DWORD read = 0;
  // A failed read answers an empty page, not nothing; AddressFromEchoPage turns that into "" as
  // well.
  if (!InternetReadFile(page.Get(), buffer, kEchoReadSize, &read)) return std::string();
  // The text stops at the first NUL among the bytes read.
  return std::string(buffer, strnlen(buffer, read));
}

}  // namespace zel_lua
