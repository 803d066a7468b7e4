#ifndef ARI2XLS_TESTS_SUPPORT_FAILURE_OF_H_
#define ARI2XLS_TESTS_SUPPORT_FAILURE_OF_H_

#include <gtest/gtest.h>

#include <functional>

#include "recordio/fatal_io_error.h"

namespace ari2xls::testing {

/// The failure that `action` raises; a test failure when it raises none.
inline FatalIoError failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalIoError& e) {
    return e;
  }
  ADD_FAILURE() << "no failure";
  return {};
}

}  // namespace ari2xls::testing

#endif  // ARI2XLS_TESTS_SUPPORT_FAILURE_OF_H_
