// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/JsonNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Halvo::Simulator {

// A missing key fails through Fail, so the message names the place. Keys join the path with dots,
// and a key on the root stands alone: "logs", then "points", gives "logs.points".
JsonNode JsonNode::operator[](const char* key) const {
  if (!Has(key)) {
    Fail(std::string("missing \"") + key + "\"");
  }
  return JsonNode(value_.at(key), path_.empty() ? key : path_ + "." + key);
}

// The index joins the path in brackets: "logs" and 2 give "logs[2]".
JsonNode JsonNode::At(std::size_t index) const {
  return JsonNode(value_.at(index), path_ + "[" + std::to_string(index) + "]");
}

// Only unknown keys are refused; whether a needed key is present is left to the caller.
void JsonNode::ExpectObject(std::initializer_list<const char*> keys) const {
  if (!value_.is_object()) {
    Fail("expected an object");
  }
  for (const auto& item : value_.items()) {
    const bool known =
        std::any_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; });
    if (!known) {
      Fail("unknown key \"" + item.key() + "\"");
    }
  }
}

void JsonNode::ExpectArray(std::size_t maxSize) const {
  if (!value_.is_array()) {
    Fail("expected an array");
  }
  if (value_.size() > maxSize) {
    Fail("more than " + std::to_string(maxSize) + " entries");
  }
}

// Both bounds are inclusive: with 1..25, both 0 and 26 fail as "out of range 1..25".
long long JsonNode::Integer(long long min, long long max) const {
  long long number = 0;
  if (value_.is_number_integer()) {
    number = value_.get<long long>();
  } else if (value_.is_number_unsigned()) {
    const auto u = value_.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(max)) {
      Fail("out of range");
    }
    number = static_cast<long long>(u);
  } else {
    Fail("expected an integer");
  }
  if (number < min || number > max) {
    Fail("out of range " + std::to_string(min) + ".." + std::to_string(max));
  }
  return number;
}

// Integers pass too and come back converted to double.
double JsonNode::Number() const {
  if (!value_.is_number()) {
    Fail("expected a number");
  }
  const double number = value_.get<double>();
  if (!std::isfinite(number)) {
    Fail("expected a finite number");
  }
  return number;
}

bool JsonNode::Boolean() const {
  if (!value_.is_boolean()) {
    Fail("expected true or false");
  }
  return value_.get<bool>();
}

std::string JsonNode::Text() const {
  if (!value_.is_string()) {
    Fail("expected a text");
  }
  return value_.get<std::string>();
}

// A node with an empty path is the root and is named "scenario", as in "scenario: expected an
// object".
void JsonNode::Fail(const std::string& message) const {
  throw ScenarioError((path_.empty() ? std::string("scenario") : path_) + ": " + message);
}

}  // namespace Halvo::Simulator
