#pragma once
#include <string>

#include <gtest/gtest.h>

// Names each case of a table of cases by its `name` member, so that the
// test's output and ctest show which case it is.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};
