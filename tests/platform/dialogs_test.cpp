/*
 * Checks how the Qt dialogs turn numeric styles into message box layouts, hold status bar texts
 * until a sink takes them, and set the wait cursor. The layout checks only compare returned
 * values. The other tests touch state that outlives a dialogs object, the status bar sink and the
 * application's override cursor, so each has to leave it cleared for the next.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "platform_qt/QtDialogs.h"
#include "platform_qt/QtServices.h"

using namespace platform;

TEST(QtDialogs, StyleNumbersMapToButtonsIconAndDefault) {
    const auto Q = QMessageBox::Question, W = QMessageBox::Warning, C = QMessageBox::Critical,
               I = QMessageBox::Information, N = QMessageBox::NoIcon;
    struct Case {
        int style;
        BoxLayout want;
    };
    // A style is a sum: 4 + 32 + 256 gives Yes and No, the question icon, and the second button,
    // No, as default. The last field is Cancel where the set has it, Ok where Ok stands alone,
    // otherwise 0.
    const QList<Case> cases{
        {0, {{Ok}, N, Ok, Ok}},
        {1, {{Ok, Cancel}, N, Ok, Cancel}},
        {2, {{Abort, Retry, Ignore}, N, Abort, 0}},
        {3 + 48, {{Yes, No, Cancel}, W, Yes, Cancel}},
        {4 + 48, {{Yes, No}, W, Yes, 0}},
        {4 + 32 + 256, {{Yes, No}, Q, No, 0}},
        {5 + 16 + 256, {{Retry, Cancel}, C, Cancel, Cancel}},
        {3 + 64 + 512, {{Yes, No, Cancel}, I, Cancel, Cancel}},
        {16, {{Ok}, C, Ok, Ok}},
        {4 + 512, {{Yes, No}, N, Yes, 0}},  // default beyond the set: the first button
        {1 + 768, {{Ok, Cancel}, N, Ok, Cancel}},
        {6 + 80, {{Ok}, N, Ok, Ok}},  // unknown button set and icon
    };
    for (const Case& c : cases) EXPECT_EQ(boxLayout(c.style), c.want) << "style " << c.style;
    for (int answer = Ok; answer <= No; ++answer) EXPECT_FALSE(buttonText(answer).isEmpty()) << answer;
    EXPECT_EQ(boxTitle(""), "Calvoro");
    EXPECT_EQ(boxTitle("Error"), "Error");
}

TEST(QtDialogs, StatusTextsWaitForTheStatusBar) {
    QtDialogs dialogs;
    setStatusBarSink({});
    dialogs.setStatusText(2, "second panel");
    dialogs.setStatusText(1, "loading 10%");
    dialogs.setStatusText(1, "loading 20%");
    QList<QPair<int, QString>> shown;
    setStatusBarSink([&](int panel, const QString& text) { shown.append({panel, text}); });
    // Only the latest text of each panel is kept, and panel 1 comes first although panel 2 was set
    // earlier.
    EXPECT_EQ(shown, (QList<QPair<int, QString>>{{1, "loading 20%"}, {2, "second panel"}}));
    dialogs.setStatusText(1, "Ready");
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.back(), (QPair<int, QString>{1, "Ready"}));

    setStatusBarSink({});
    dialogs.setStatusText(1, "kept");
    EXPECT_EQ(shown.size(), 3);
    QStringList later;
    setStatusBarSink([&](int, const QString& text) { later << text; });
    // Texts already delivered are not sent again to a new sink.
    EXPECT_EQ(later, QStringList{"kept"});
    // The sink holds a reference to a local list, so it must go before the test returns.
    setStatusBarSink({});
}

TEST(QtDialogs, HourglassIsOneOverrideCursor) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        QtDialogs dialogs;
        dialogs.setMousePointer(PointerHourglass);
        // Qt stacks override cursors: a second push here would survive the single reset below.
        dialogs.setMousePointer(PointerHourglass);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_EQ(dialogs.mousePointer(), PointerHourglass);
        dialogs.setMousePointer(PointerDefault);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(dialogs.mousePointer(), PointerDefault);
        dialogs.setMousePointer(PointerHourglass);
    }
    // A dialogs object that goes away takes its hourglass with it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
