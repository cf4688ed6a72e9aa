/*
 * Parses the server's JSON configuration answer and keeps the latest values in a record shared
 * between threads. ParseConfigAnswer fails only on text that is not a JSON object; each member it
 * reads falls back to an empty or zero value on its own. SharedServerConfig takes one mutex for
 * every read and write of its record, and Snapshot returns the record by value, so callers see one
 * consistent set.
 */
#include "service/server_config.h"

#include <json/json.h>

#include <cctype>
#include <exception>
#include <limits>
#include <memory>

namespace ostrel {
namespace {

// A member of another JSON type than the service takes counts as missing:
// one odd member must not throw the rest of the configuration away.
std::string ReadText(const Json::Value& object, const char* name) {
  const Json::Value& value = object[name];
  return value.isString() ? value.asString() : std::string();
}

int32_t ReadUpdateMode(const Json::Value& object) {
  const Json::Value& value = object["update"];
  // A string such as "2beta" gives 2 through LeadingDecimal; a number that is not an int, such as
  // 2.5, gives 0.
  if (value.isString()) return LeadingDecimal(value.asString());
  return value.isInt() ? value.asInt() : 0;
}

bool ReadCollect(const Json::Value& object) {
  const Json::Value& value = object["collect"];
  // A string or object is not convertible, so it gives false rather than reaching asBool.
  return value.isConvertibleTo(Json::booleanValue) && value.asBool();
}

}  // namespace

int32_t LeadingDecimal(const std::string& text) {
  int64_t value = 0;
  for (size_t i = 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Stops at the first non-digit and clamps at the int32 maximum: "2147483648" gives 2147483647,
    // while "" or "-1" gives 0.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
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
  answer->collect = ReadCollect(root);
  answer->updateMode = ReadUpdateMode(root);
  answer->downloadBase = ReadText(root, "url");
  answer->serverVersion = ReadText(root, "v");
  answer->areaCode = ReadText(root, "areacode");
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

// Stores four values and leaves fetched to SetFetched.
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
