// Parameterised cases named after their row's `name`, so that a failing row is found by
// what it checks rather than by its index in the table.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace named_cases {

struct ByName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

}  // namespace named_cases
