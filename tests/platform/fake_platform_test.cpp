/*
 * Checks the fakes that other tests lean on. Scripted dialogs answer each box from expectations
 * queued beforehand, and report both a box nobody expected and an expectation no box met. The fake
 * settings store is checked for case-blind lookup and for writes made to fail.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/FakePlatform.h"

// The scripted dialogs are what every window test leans on: an unexpected box must fail the test.
TEST(ScriptedDialogs, UnexpectedBoxFailsTheTest) {
    fake::ScriptedDialogs d;
    EXPECT_NONFATAL_FAILURE(d.messageBox("surprise", 0, "Calvoro"), "unexpected box");
}

TEST(ScriptedDialogs, AnswersInOrderAndReportsUnshownBoxes) {
    fake::ScriptedDialogs d;
    // The first expectation names prompt, buttons and title; the second asks only for a part of
    // the prompt, so "second one" meets "cond" whatever its buttons and title.
    d.expectBox("first", 4, "Calvoro", platform::Yes).expectBoxContaining("cond", platform::No);
    EXPECT_EQ(d.messageBox("first", 4, "Calvoro"), platform::Yes);
    EXPECT_EQ(d.messageBox("second one", 3, "x"), platform::No);
    d.expectBox("never", 0, "", platform::Ok);
    EXPECT_NONFATAL_FAILURE(d.verifyAllShown(), "never shown");
}

TEST(FakeMachineSettings, KeysAreCaseInsensitiveAndTyped) {
    fake::MachineSettings m;
    ASSERT_TRUE(m.setValue("Software\\Zarn\\Calvoro\\Window", "Top", platform::SettingValue::fromNumber(12)));
    EXPECT_TRUE(m.keyExists("software\\zarn\\calvoro"));
    EXPECT_EQ(m.value("SOFTWARE\\Zarn\\Calvoro\\window", "top")->number, 12);
    EXPECT_EQ(m.subKeys("Software\\Zarn\\Calvoro"), QStringList{"Window"});
    m.failWrites = true;
    EXPECT_FALSE(m.setValue("Software\\Zarn\\Calvoro", "LOGGING", platform::SettingValue::fromNumber(1)));
}
