// Device name lists: reading a multi-string of a given size, and writing
// names into an area of fixed room.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "probes/tullon/core/multi_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const size_t room = input.ConsumeIntegralInRange<size_t>(0, 512);
  const std::vector<char> list = input.ConsumeBytes<char>(input.ConsumeIntegralInRange<size_t>(0, 1024));

  size_t nameBytes = 0;
  const std::vector<std::string> names = zel::tullon::ParseMultiString(list.data(), list.size());
  for (const std::string& name : names) nameBytes += name.size() + 1;
  if (nameBytes > list.size() || zel::tullon::MultiStringNamesLength(list.data(), list.size()) > list.size()) {
    std::abort();
  }

  // Exactly the room, so that a write past it is caught.
  std::vector<char> area(room);
  zel::tullon::MultiStringWriter writer(area.data(), area.size());
  for (const std::string& name : names) writer.Append(name);
  if (writer.Used() > room) std::abort();
  if (room > 0 && zel::tullon::ParseMultiString(area.data(), area.size()).size() > names.size()) std::abort();
  return 0;
}
