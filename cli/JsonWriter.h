// A small writer of JSON values for the program's --json output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

/// `text` (UTF-8) as a JSON string literal with quotes.
std::string JsonString(std::string_view text);
/// `text` (UTF-16) as a JSON string literal: valid pairs as UTF-8, lone
/// surrogates and control characters as \u escapes, so nothing is lost.
std::string JsonString(std::u16string_view text);

/// Builds one JSON object, keys in the order they are added.
class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view text);
  JsonObject& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text)); }
  JsonObject& Add(std::string_view key, std::u16string_view text);
  JsonObject& Add(std::string_view key, std::int64_t number);
  JsonObject& AddBool(std::string_view key, bool value);
  JsonObject& AddNull(std::string_view key);
  /// A value already in JSON (a nested object or array).
  JsonObject& AddJson(std::string_view key, std::string_view json);
  std::string Text() const { return body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_ = "{";
};

}  // namespace cli
