#include "service/server_config.h"

#include <json/json.h>

#include <cctype>
#include <exception>
#include <limits>
#include <memory>

namespace ostrel {
namespace {

bool ReadText(const Json::Value& object, const char* name, std::string* out) {
  const Json::Value& value = object[name];
  if (value.isNull()) return true;
  if (!value.isString()) return false;
  *out = value.asString();
  return true;
}

bool ReadUpdateMode(const Json::Value& object, int32_t* out) {
  const Json::Value& value = object["update"];
  if (value.isNull()) return true;
  if (value.isString()) {
    *out = LeadingDecimal(value.asString());
    return true;
  }
  if (!value.isInt()) return false;
  *out = value.asInt();
  return true;
}

bool ReadCollect(const Json::Value& object, bool* out) {
  const Json::Value& value = object["collect"];
  if (!value.isConvertibleTo(Json::booleanValue)) return false;
  *out = value.asBool();
  return true;
}

}  // namespace

int32_t LeadingDecimal(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<int32_t>::max()) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

bool ParseConfigAnswer(const std::string& text, ConfigAnswer* answer) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::string errors;
  try {
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return false;
  } catch (const std::exception&) {
    return false;  // jsoncpp throws on nesting deeper than its stack limit
  }
  if (!root.isObject()) return false;
  ConfigAnswer parsed;
  if (!ReadCollect(root, &parsed.collect) || !ReadUpdateMode(root, &parsed.updateMode) ||
      !ReadText(root, "url", &parsed.downloadBase) || !ReadText(root, "v", &parsed.serverVersion) ||
      !ReadText(root, "areacode", &parsed.areaCode)) {
    return false;
  }
  *answer = parsed;
  return true;
}

ServerConfigSnapshot SharedServerConfig::Snapshot() const {
  std::lock_guard<std::mutex> hold(lock_);
  return record_;
}

bool SharedServerConfig::IsFetched() const {
  std::lock_guard<std::mutex> hold(lock_);
  return record_.fetched;
}

void SharedServerConfig::Store(const ConfigAnswer& answer) {
  std::lock_guard<std::mutex> hold(lock_);
  record_.collect = answer.collect;
  record_.updateMode = answer.updateMode;
  record_.downloadBase = answer.downloadBase;
  record_.serverVersion = answer.serverVersion;
}

void SharedServerConfig::SetDownloadBase(const std::string& url) {
  std::lock_guard<std::mutex> hold(lock_);
  record_.downloadBase = url;
}

void SharedServerConfig::SetFetched(bool fetched) {
  std::lock_guard<std::mutex> hold(lock_);
  record_.fetched = fetched;
}

}  // namespace ostrel
