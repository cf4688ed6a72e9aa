// The exchange with the bank's update server: the configuration fetch, the
// sender of request types 2 to 4, the pre-command step and the two relay
// handlers. The HTTP client, the registry and the envelope come in through
// narrow interfaces.
#pragma once

#include <functional>
#include <string>

#include "service/endpoints.h"
#include "service/log_sink.h"
#include "service/server_config.h"

namespace ostrel {

inline constexpr char kConfigPath[] = "/quenbar/server?reqtype=1&data=";
inline constexpr char kCollectPath[] = "/quenbar/server?reqtype=2&data=";
inline constexpr char kResultPath[] = "/quenbar/server?reqtype=3&data=";
inline constexpr char kTimePath[] = "/quenbar/server?reqtype=4&data=";

// Result codes of a GET (CHttpClient::Get).
enum HttpResult : int { kHttpOk = 0, kHttpError = 1, kHttpTimeout = 2 };

struct ExchangePlatform {
  // A GET with an empty body through a fresh client; fills the answer text.
  std::function<int(const std::string& url, std::string* response)> httpGet;
  // Writes "AreaCode"; false when the settings key cannot be opened.
  std::function<bool(const std::string& areaCode)> writeAreaCode;
  // Seals data into an envelope in hexadecimal text; false on failure.
  std::function<bool(const std::string& data, std::string* envelope)> seal;
};

class ServerExchange {
 public:
  ServerExchange(const Endpoints& endpoints, SharedServerConfig& config, ExchangePlatform platform,
                 LogSink& log);

  bool GetConfigFromServer();
  bool HTTPRequest(const std::string& path, const std::string& data, std::string* response, bool hex,
                   bool seal);
  // Run before every command: fetches the configuration when it is not
  // there; false refuses the command.
  bool PreCommand();
  void OnCollectData(const std::string& data);
  void OnResultData(const std::string& data);

 private:
  bool UseDefaultDownloadBase();

  const Endpoints& endpoints_;
  SharedServerConfig& config_;
  ExchangePlatform platform_;
  LogSink& log_;
};

}  // namespace ostrel
