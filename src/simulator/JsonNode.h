// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace Halvo::Simulator {

class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value of the scenario file together with where it stands, so that every complaint can
// name the place ("logs[2].points[5]"). Each accessor checks type and range and throws
// ScenarioError otherwise.
class JsonNode {
 public:
  JsonNode(const nlohmann::json& value, std::string path) : value_(value), path_(std::move(path)) {}

  bool Has(const char* key) const { return value_.is_object() && value_.contains(key); }
  bool IsNull() const { return value_.is_null(); }
  bool IsArray() const { return value_.is_array(); }
  bool IsObject() const { return value_.is_object(); }
  bool IsString() const { return value_.is_string(); }
  JsonNode operator[](const char* key) const;
  JsonNode At(std::size_t index) const;
  std::size_t Size() const { return value_.size(); }

  // Object whose keys all come from the list; an unknown key is most likely a typo.
  void ExpectObject(std::initializer_list<const char*> keys) const;
  // Array of at most `maxSize` elements.
  void ExpectArray(std::size_t maxSize) const;

  long long Integer(long long min, long long max) const;
  double Number() const;
  bool Boolean() const;
  std::string Text() const;

  // The member `key` when present, else the fallback.
  long long Integer(const char* key, long long min, long long max, long long fallback) const {
    return Has(key) ? (*this)[key].Integer(min, max) : fallback;
  }
  std::string Text(const char* key, const std::string& fallback) const {
    return Has(key) ? (*this)[key].Text() : fallback;
  }

  [[noreturn]] void Fail(const std::string& message) const;
  const std::string& Path() const { return path_; }

 private:
  const nlohmann::json& value_;
  std::string path_;
};

}  // namespace Halvo::Simulator
