/*
 * Checks which help context ids windows, tabs and controls receive, and that F1 on a control opens
 * the topic with its id. The fixture builds a property window with named controls, attaches it to
 * the help and catches both possible outcomes: opened topics are read from the fake shell, and
 * messages are collected by a handler. Key and mouse events are sent straight to the controls, so
 * the window is never shown. The help keeps state between calls, so it is reset before the window
 * is attached and again at the end.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryFile>
#include <memory>

#include "core/mod_Global_Messages.h"
#include "core/mod_Help.h"
#include "properties/mod_Help_Windows.h"
#include "support/FakePlatform.h"

namespace {

// A property window with a few controls of each kind the help knows.
struct PropertyWindow {
    PropertyWindow() {
        window.setObjectName("frm_Properties");
        tabs = make<QTabWidget>("tabProperties");
        fieldName = make<QLineEdit>("txtFieldName");
        defaultFlag = make<QCheckBox>("chkDefault");
        zoomKind = make<QComboBox>("cboFieldZoom");
        label = make<QLabel>("lblTableDefaultVal");
        other = make<QLineEdit>("txtNotInTheTable");
        // This id is set before the window is attached, to show that a name missing from the table
        // leaves it alone.
        gHELP_SetHelpContextId(other, 5);
    }
    template <class W>
    W* make(const QString& name) {
        // The window becomes the parent and owner, so the stored pointers stay valid as long as it
        // lives and need no delete.
        auto* w = new W(&window);
        // The object name is what ties a control to its row in the help's table.
        w->setObjectName(name);
        return w;
    }
    QWidget window;
    QTabWidget* tabs;
    QLineEdit* fieldName;
    QCheckBox* defaultFlag;
    QComboBox* zoomKind;
    QLabel* label;
    QLineEdit* other;
};

class HelpTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gHELP_ResetHelp();
        gHELP_ResetHelpWindows();
        // Opening creates the file on disk and gives it its name. Both are needed, since a help
        // file that does not exist leads to a message and not to a topic.
        ASSERT_TRUE(helpFile.open());
        gsHelpFile = helpFile.fileName();
        gHELP_AttachPropertyWindow(&props.window);
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int buttons, const QString&, const QString&, const QString&) {
                // Only the numbers are kept, so kind 2, code 16 and buttons 48 are recorded as
                // "2/16/48".
                messages << QString("%1/%2/%3").arg(kind).arg(code).arg(buttons);
                return 1;
            });
    }
    void TearDown() override {
        // The property window is still alive here, because members are destroyed only after
        // TearDown.
        gHELP_ResetHelp();
        gHELP_ResetHelpWindows();
        PlatformTest::TearDown();
    }
    QList<int> topicsOpened() const {
        QList<int> ids;
        for (const auto& h : platform_.shell->helpShown) {
            // Each opened topic must also have come from the current help file, so a test that
            // changes gsHelpFile after opening one would fail here.
            EXPECT_EQ(h.file, gsHelpFile);
            ids << h.contextId;
        }
        return ids;
    }
    static bool pressF1(QWidget* w) {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &f1);
        // A widget with no use for the key ignores the event, so a flag still set means that F1
        // was taken.
        return f1.isAccepted();
    }
    static void mouse(QWidget* w, QEvent::Type type) {
        QMouseEvent e(type, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

    QTemporaryFile helpFile;
    PropertyWindow props;
    QStringList messages;
};

TEST_F(HelpTest, WindowsGetTheirIdsByNameAndTag) {
    // Several rows share the name frm_Properties, where the tag alone decides: the form's gives
    // 960, the group's 420.
    struct Case {
        QString name, tag;
        int expected;
    };
    const QList<Case> cases = {
        {"frm_Calvoro", "", 1130},
        {"frm_TableFields", "", 1120},
        {"frm_Properties", "Form &Properties", 960},
        {"frm_Properties", "Group &Properties", 420},
        {"frm_Properties", "Field &Properties", 330},
        {"frm_Properties", "Picture &Properties", 850},
        {"frm_Properties", "Something else", 77},  // no row: the id stays
        {"frm_Other", "", 77},
    };
    for (const Case& c : cases) {
        QWidget w;
        w.setObjectName(c.name);
        w.setProperty(kTagProperty, c.tag);
        // The id starts at 77, so a window without a matching row can be told from one whose id
        // was cleared.
        gHELP_SetHelpContextId(&w, 77);
        // The pointer must be back to the default after the call, also for windows that match no
        // row.
        dialogs().setMousePointer(platform::PointerHourglass);
        gHELP_SetFormHelpId(&w);
        EXPECT_EQ(gHELP_HelpContextId(&w), c.expected) << c.name.toStdString() << " " << c.tag.toStdString();
        EXPECT_EQ(dialogs().mousePointer(), platform::PointerDefault);
    }
}

TEST_F(HelpTest, TabsGetTheIdsOfTheirPages) {
    const int ids[] = {340, 610, 860, 220, 730, 1000, 110};
    for (int16_t tab = 1; tab <= 7; ++tab) {
        // The call takes only the number, counted from 1: tab 3 puts ids[2], 860, on the tab
        // widget of the attached window.
        gHELP_SetTabHelpId(tab);
        EXPECT_EQ(gHELP_HelpContextId(props.tabs), ids[tab - 1]) << tab;
    }
}

TEST_F(HelpTest, F1OnAControlOpensItsTopicAndIdsAreGivenOncePerRun) {
    EXPECT_TRUE(pressF1(props.fieldName));
    EXPECT_EQ(topicsOpened(), QList<int>{370});
    EXPECT_EQ(gHELP_HelpContextId(props.label), 390);  // labels get their ids too
    EXPECT_EQ(gHELP_HelpContextId(props.other), 5);    // not in the table: keeps its own

    // Were the table applied again at the next request, it would overwrite this id, and F1 would
    // not open 4242.
    gHELP_SetHelpContextId(props.zoomKind, 4242);
    pressF1(props.zoomKind);
    EXPECT_EQ(topicsOpened(), (QList<int>{370, 4242}));  // an id changed at run time stays
    EXPECT_TRUE(messages.isEmpty());
}

// Help is F1's: a pointer passing over a control or a click on it, disabled or not, opens nothing.
TEST_F(HelpTest, NeitherAPassingPointerNorAClickOpensHelp) {
    // A disabled widget does not act on mouse events, yet an event filter still sees them, so both
    // states matter.
    for (const bool enabled : {false, true}) {
        props.defaultFlag->setEnabled(enabled);
        mouse(props.defaultFlag, QEvent::MouseMove);
        mouse(props.defaultFlag, QEvent::MouseButtonPress);
        mouse(props.defaultFlag, QEvent::MouseButtonRelease);
    }
    EXPECT_TRUE(topicsOpened().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(HelpTest, OnlyWatchedControlsOfTheInputKindsTakeARequest) {
    QLineEdit stranger;
    EXPECT_FALSE(gGLOB_HelpWindowProc(&stranger, HelpRequest::HelpKey));
    // The label lies in the attached window and can carry an id, but its kind does not take
    // requests.
    EXPECT_FALSE(gGLOB_HelpWindowProc(props.label, HelpRequest::HelpKey));
    gHELP_DetachPropertyWindow();
    // The same key on the same control opens topic 370 while the window is attached.
    pressF1(props.fieldName);
    EXPECT_TRUE(topicsOpened().isEmpty());
}

TEST_F(HelpTest, WithoutAHelpFileEveryRequestShowsTheMessage) {
    gsHelpFile.clear();
    pressF1(props.fieldName);
    gHELP_ShowTopic(1130);
    // A name that leads to no file counts the same as no name, which makes this the third message.
    gsHelpFile = helpFile.fileName() + ".missing";
    gHELP_ShowTopic(1130);
    EXPECT_EQ(messages, QStringList({"2/16/48", "2/16/48", "2/16/48"}));
    EXPECT_TRUE(platform_.shell->helpShown.isEmpty());
}

}  // namespace
