#pragma once
// Brings what this test process keeps on disk and in its stored settings back to the state a
// fresh process starts with, so that a test program passes run whole as well as one test per
// process: every user default is removed (through the defaults themselves, which keep them in
// memory), the files of the private home, the watch's home and the app-group folder are
// removed, and the settings file is removed and read again. Only what the test main made
// private is touched. Process-wide instances keep what they loaded before; a test that needs
// them as a fresh process makes them runs in a child (ChildTest.h: ranInFreshProcess).
//
// The shared test main runs it before every test but the first, which meets a fresh process
// (so does a child that runs one test over the home its parent prepared). Main thread.

#include <gtest/gtest.h>

#include <memory>

namespace qbtest {

void resetStoredState();

// The test main's listener that calls it.
std::unique_ptr<::testing::TestEventListener> makeStoredStateReset();

} // namespace qbtest
