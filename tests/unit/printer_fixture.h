// The printer tests' common ground: an issue directory to print into, fresh console text,
// and after each test the printer closed and its stall limit back to the default.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/printer.h"
#include "platform/process_end.h"
#include "tests/unit/headless.h"

namespace kova::testing {

class PrinterFixture : public IssueDirTest {
 protected:
  void SetUp() override {
    IssueDirTest::SetUp();
    platform::ResetConsole();
  }
  void TearDown() override {
    platform::ClosePrinterStream();
    platform::SetPrinterStartDirectory(-1);
    platform::SetPrinterStallLimitMs(platform::DefaultPrinterStallLimitMs);
    IssueDirTest::TearDown();
  }

  // The bytes of a file in the issue directory.
  std::string ReadBack(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

}  // namespace kova::testing
