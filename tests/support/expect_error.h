// Checks that a step fails with the runtime error of the given number.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/errors.h"

namespace test {

inline void expect_error(int number, const std::function<void()>& step, const std::string& what) {
    try {
        step();
        ADD_FAILURE() << what << ": no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), number) << what << ": " << e.what();
    }
}

}  // namespace test
