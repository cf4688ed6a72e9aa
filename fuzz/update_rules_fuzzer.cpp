// The texts the update check reads from the registry and the server: the
// version texts, the "UpdateTime" date and the decision built on them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "service/update_check.h"
#include "service/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  ostrel::UpdateCheckInput check;
  check.automatic = input.ConsumeBool();
  check.updateMode = input.ConsumeIntegral<int32_t>();
  check.settingsRead = input.ConsumeBool();
  check.autoUpdate = input.ConsumeIntegral<uint32_t>();
  check.updateTimeCycle = input.ConsumeIntegral<uint32_t>();
  // The clock is the machine's, not outside input: 1970 to 2106.
  check.now = input.ConsumeIntegral<uint32_t>();
  check.updateTime = input.ConsumeRandomLengthString(64);
  check.installedVersion = input.ConsumeRandomLengthString(64);
  check.serverVersion = input.ConsumeRemainingBytesAsString();

  const ostrel::Version installed = ostrel::ParseVersion(check.installedVersion);
  const ostrel::Version server = ostrel::ParseVersion(check.serverVersion);
  // The comparison must be antisymmetric, or "newer" depends on the order asked.
  if (ostrel::CompareVersion(installed, server) != -ostrel::CompareVersion(server, installed)) std::abort();

  ostrel::Date date;
  if (ostrel::ParseUpdateDate(check.updateTime, &date)) ostrel::FormatUpdateDate(date);
  ostrel::DecideNeedUpdate(check);
  return 0;
}
