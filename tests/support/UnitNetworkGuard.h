#pragma once
// Unit tests open no network connection. The shared test main installs this guard: while a
// unit test runs (its suite is not named *Integration or *Ui), every URL load that no
// FakeUrlTransport answers fails the test, naming the request, and fails to load. A test
// program that a unit test runs as a child process is held to the same rule.

#include <gtest/gtest.h>

#include <memory>

namespace qbtest {

std::unique_ptr<::testing::TestEventListener> makeUnitNetworkGuard();

// Whether the running test is held to the rule (the child-process helper passes it on).
bool unitNetworkGuardActive();

// The environment variable that tells a child process it runs for a unit test.
inline constexpr const char* kUnitNetworkGuardVariable = "QB_UNIT_TEST_NO_NETWORK";

} // namespace qbtest
