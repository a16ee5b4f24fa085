// SPDX-License-Identifier: MIT
// For the generator's tests: the real sources, and a way to expect a failure.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "datagen/common.h"
#include "datagen/gamedata.h"

namespace datagen_test {

inline std::string DataPath(const std::string& name) { return std::string(ZUBI_DATA_DIR) + "/" + name; }

inline datagen::Source RealSource(const std::string& name) {
  return datagen::ReadSource(DataPath(name), "data/" + name);
}

// Runs `action` and answers the message of the DataError it throws ("" when none).
inline std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const datagen::DataError& error) {
    return error.what();
  }
  return "";
}

}  // namespace datagen_test
