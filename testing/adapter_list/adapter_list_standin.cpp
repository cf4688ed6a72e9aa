// GetAdaptersInfo over the adapters a test names in ZEL_TEST_ADAPTERS:
// "<description>=<first IP address>" entries joined by "|", in list order.
// Answers as the IP helper does: ERROR_BUFFER_OVERFLOW with the size needed
// when the buffer is too small, ERROR_NO_DATA when there is no adapter.
#include <windows.h>
#include <iptypes.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Adapter {
  std::string description;
  std::string address;
};

std::vector<Adapter> NamedAdapters() {
  char text[4096] = {};
  DWORD length = GetEnvironmentVariableA("ZEL_TEST_ADAPTERS", text, sizeof text);
  std::vector<Adapter> adapters;
  if (length == 0 || length >= sizeof text) return adapters;
  std::string list(text, length);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find('|', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    size_t equals = entry.find('=');
    if (equals != std::string::npos) adapters.push_back({entry.substr(0, equals), entry.substr(equals + 1)});
    start = end + 1;
  }
  return adapters;
}

void Fill(const Adapter& adapter, DWORD index, IP_ADAPTER_INFO* record) {
  std::memset(record, 0, sizeof *record);
  record->Index = index + 1;
  std::strncpy(record->Description, adapter.description.c_str(), sizeof record->Description - 1);
  std::strncpy(record->IpAddressList.IpAddress.String, adapter.address.c_str(),
               sizeof record->IpAddressList.IpAddress.String - 1);
  record->AddressLength = 6;
  const BYTE address[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, static_cast<BYTE>(index)};
  std::memcpy(record->Address, address, sizeof address);
}

}  // namespace

extern "C" DWORD WINAPI GetAdaptersInfo(IP_ADAPTER_INFO* info, ULONG* size) {
  if (size == nullptr) return ERROR_INVALID_PARAMETER;
  const std::vector<Adapter> adapters = NamedAdapters();
  if (adapters.empty()) return ERROR_NO_DATA;
  const ULONG needed = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
  if (info == nullptr || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  for (DWORD i = 0; i < adapters.size(); ++i) {
    Fill(adapters[i], i, &info[i]);
    info[i].Next = i + 1 < adapters.size() ? &info[i + 1] : nullptr;
  }
  return ERROR_SUCCESS;
}
