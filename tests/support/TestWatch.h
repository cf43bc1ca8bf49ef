#pragma once
#include <gtest/gtest.h>

// What keeps the tests of one program apart when the program runs them all in one process, in any
// order, and what ends a program whose test never ends.
namespace testsupport {

// Adds the watches to the program's listeners: call once, after InitGoogleTest and with the
// application object made.
// - A test that leaves Qt's event loops ended fails, naming why, and the loops run again for the
//   next test: an exit asked while a loop of the test's own ran (a QEventLoop, a modal window's) is
//   forgotten only by QCoreApplication::exec(), and until then every loop returns at once, so a later
//   test's window closes before anything is done in it.
// - A test that runs for longer than $CALVORO_TEST_TIMEOUT seconds (default 300) ends the program
//   with its name on standard error and exit status 124, after killing the processes it started (a
//   forked child, a server), which would otherwise be left running.
void watchEveryTest();

}  // namespace testsupport
