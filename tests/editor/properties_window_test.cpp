// The property window on the screen (the offscreen platform), opened by the main window's
// properties command on the demo form of the stand-in server in this process, and driven with keys
// and mouse clicks like a person would.
#include <gtest/gtest.h>
#include "properties/PropertyControlIds.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "editor/DesignTreeModel.h"
#include "editor/frm_Calvoro.h"
#include "engine/ControlLibrary.h"
#include "engine/Libraries.h"
#include "layout/frm_Preview.h"
#include "platform/ProgramExit.h"
#include "properties/PropertiesDialog.h"
#include "properties/frm_Properties.h"
#include "properties_key.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/InProcessFactory.h"
#include "support/QtPrinters.h"
#include "support/TestDatabase.h"

namespace {

const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
const QString kForm = " cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001' AND clan = '2' ";

class PropertiesWindowTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gGLOB_ResetCoreState();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        auto owned = std::make_unique<InProcessFactory>(db.path(), true);
        factory = owned.get();
        platform::install(std::move(owned));
        openForm();
    }
    // The demo form in a new main window, as a user starts the editor on it.
    void openForm() {
        window = std::make_unique<frm_Calvoro>();
        gZINT_SetCommandLine(kDemoLine);
        ASSERT_NO_THROW(window->Form_Load());
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The editor ended and started again on the form.
    void reopenForm() {
        window.reset();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
        openForm();
    }
    void TearDown() override {
        window.reset();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
        PlatformTest::TearDown();
    }
    PropertiesDialog* openProperties(const QString& key) { return pressPropertiesKey(*window, key); }
    template <class W = QWidget>
    W* widget(PropertiesDialog* dialog, const props::ControlId& name) {
        return dialog->findChild<W*>(name);
    }
    void clickTab(PropertiesDialog* dialog, int tab) {
        QTest::mouseClick(dialog->tabBar(), Qt::LeftButton, {}, dialog->tabBar()->tabRect(tab - 1).center());
    }
    // A click where a person clicks: on the box or the start of the caption.
    void click(PropertiesDialog* dialog, const props::ControlId& name) {
        QWidget* w = widget(dialog, name);
        const QPoint where = qobject_cast<QCheckBox*>(w) ? QPoint(6, w->height() / 2) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, {}, where);
    }
    QString focusName(PropertiesDialog* dialog) {
        QWidget* w = QApplication::focusWidget();
        while (w && w != dialog && w->objectName().isEmpty()) w = w->parentWidget();
        return w ? w->objectName() : QString();
    }
    QStringList fieldRow(int sequ) {
        const QList<QStringList> rows = db.rows(
            "SELECT f.mand, f.cmes, l.inso FROM qxlmd301 f JOIN qxlmd308 l USING (cpac, cmod, cfrm, clan, "
            "vers, "
            "rele, cust, sequ) WHERE f." +
            kForm + "AND f.sequ = " + QString::number(sequ));
        return rows.value(0);
    }
    void save() { window->item("mnuFSave")->trigger(); }
    // The node of the form's field of that name.
    static QString nodeOfField(const QString& name) {
        for (std::size_t f = 1; f < gaFields.size() && f <= std::size_t(giNrOfFields); ++f)
            if (gaFields[f].sFieldName == name) return gaFields[f].sNodeKey;
        return {};
    }
    // The text of the node's label in the single-occurrence preview, opened by its key in the tree
    // and closed by Escape; none when the preview shows no label for it.
    std::optional<QString> previewLabelOf(const QString& key) {
        window->tvwGroups()->setFocus();
        QTest::keyClick(window->tvwGroups(), Qt::Key_F1, Qt::ControlModifier);
        auto* preview = window->findChild<frm_Preview*>(QStringLiteral("frm_Preview"));
        if (!preview) return std::nullopt;
        std::optional<QString> shown;
        const QString field = key.mid(2);  // a field's node key is "f_" and its index
        for (const PreviewControl& c : preview->layout().controls)
            if (c.kind == PreviewKind::Label && c.tag == field)
                if (auto* label = qobject_cast<QLabel*>(preview->control(c.kind, c.number)))
                    shown = label->text();
        QTest::keyClick(preview, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    }
    void startLog() {
        gsBaseDir = logDir.path();
        QDir(logDir.path()).mkpath("log");
        gbLogging = gbNewLog = true;
        gGLOB_WriteLog("start");
        gbNewLog = false;
    }
    QStringList logLines() const {
        QFile file(logDir.path() + "/log/OmbrelEd.txt");
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts)) {
            const QString text = line.section(") - ", 1);
            if (text.startsWith("Field '") || text.startsWith("Group '")) lines << text;
        }
        return lines;
    }
    QTemporaryDir logDir;

    TestDatabase db;
    InProcessFactory* factory = nullptr;
    std::unique_ptr<frm_Calvoro> window;
};

// The properties command by each of its ways, each on a node of another kind: the window opens on
// the selected node, and while it is open the main window and with it the command are off; OK or
// Cancel switch them on again.
TEST_F(PropertiesWindowTest, ThePropertiesCommandOpensTheWindowByEachOfItsWays) {
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"menu item",
         [&] {
             QMenu* edit = window->menu("mnuEdit");
             edit->popup(window->mapToGlobal(QPoint(20, 20)));
             QTest::mouseClick(edit, Qt::LeftButton, {},
                               edit->actionGeometry(window->item("mnuEProperties")).center());
         }},
        {"toolbar button",
         [&] {
             QTest::mouseClick(window->Toolbar1()->widgetForAction(window->button("mnuEProperties")),
                               Qt::LeftButton);
         }},
        {"Ctrl+F5", [&] { QTest::keyClick(window->tvwGroups(), Qt::Key_F5, Qt::ControlModifier); }},
        {"Alt+Enter", [&] { QTest::keyClick(window->tvwGroups(), Qt::Key_Return, Qt::AltModifier); }},
    };
    const QString keys[] = {"g_0", "g_2", "p_20", "f_10"};
    const QString titles[] = {"qzfrm.PropForm", "qzfrm.PropGroup", "qzfrm.PropPict", "qzfrm.PropField"};
    for (int which = 0; which < 4; ++which) {
        const auto& [way, start] = ways[which];
        SCOPED_TRACE(way);
        QApplication::setActiveWindow(window.get());
        QString key = keys[which];
        window->SetFocusToNode(key);
        window->tvwGroups()->setFocus();
        ASSERT_TRUE(window->item("mnuEProperties")->isEnabled());
        start();
        ASSERT_TRUE(window->propertiesLoaded());
        PropertiesDialog* dialog = window->properties().dialog();
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), gZGLOB_GetLabel(titles[which]).remove('&'));
        EXPECT_FALSE(window->tvwGroups()->isEnabled());
        EXPECT_FALSE(window->menu("mnuEdit")->menuAction()->isEnabled());
        EXPECT_FALSE(window->button("mnuEProperties")->isEnabled() && window->Toolbar1()->isEnabled());
        click(dialog, which % 2 ? ctl::cmdOk : ctl::cmdCancel);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(window->tvwGroups()->isEnabled());
        EXPECT_TRUE(window->menu("mnuEdit")->menuAction()->isEnabled());
        EXPECT_FALSE(gbModified);
    }
}

// While the property window is open the tree is off: a click on another row, a drag from it and the
// tree's keys change nothing, and OK writes the text of the node the window shows. The stored records
// follow the window's node only.
TEST_F(PropertiesWindowTest, TheTreeTakesNoClickOrKeyWhileTheWindowIsOpen) {
    DesignTree& tree = window->tree();
    const auto fieldNamed = [&](const QString& name) {
        for (size_t i = 1; i < gaFields.size(); ++i)
            if (gaFields[i].sFieldName == name) return tree.find(gaFields[i].sNodeKey);
        return DesignNode();
    };
    const DesignNode dsca = fieldNamed("tcdem001.dsca");
    const DesignNode actv = fieldNamed("tcdem001.actv");
    ASSERT_TRUE(dsca && actv);
    const int dscaIndex = gCALV_lIndexOfKey(tree.key(dsca));
    const int actvIndex = gCALV_lIndexOfKey(tree.key(actv));
    const QString actvText = tree.text(actv);
    ASSERT_TRUE(tree.text(dsca).startsWith("tcdem001.dsca - "));
    ASSERT_TRUE(actvText.startsWith("tcdem001.actv - "));
    const QString sequ = "SELECT sequ FROM qxlmd301 WHERE" + kForm + "AND fldn = '%1'";
    const int dscaSequ = db.rows(sequ.arg("tcdem001.dsca")).value(0).value(0).toInt();
    const int actvSequ = db.rows(sequ.arg("tcdem001.actv")).value(0).value(0).toInt();
    const QStringList actvRow = fieldRow(actvSequ);
    ASSERT_EQ(fieldRow(dscaSequ).value(0), "2");

    PropertiesDialog* dialog = openProperties(tree.key(dsca));
    ASSERT_TRUE(dialog);
    click(dialog, ctl::chkMandatoryInput);
    // The other row, clicked and dragged, and the tree's keys: nothing moves, no box comes.
    tree.ensureVisible(actv);
    QApplication::processEvents();
    QTreeView* view = window->tvwGroups();
    const auto* model = qobject_cast<const DesignTreeModel*>(view->model());
    const QPoint at = view->visualRect(model->indexOf(actv)).center();
    ASSERT_FALSE(at.isNull());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(view->viewport(), at + QPoint(0, 40));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at + QPoint(0, 40));
    for (const int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Delete, Qt::Key_Space})
        QTest::keyClick(view, Qt::Key(key));
    QTest::keyClick(view, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(tree.selected(), dsca);
    EXPECT_TRUE(dialog->isVisible());
    dialogs().verifyAllShown();

    click(dialog, ctl::cmdOk);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(tree.selected(), dsca);
    EXPECT_TRUE(tree.text(dsca).startsWith("tcdem001.dsca - ")) << tree.text(dsca).toStdString();
    EXPECT_EQ(tree.text(actv), actvText);
    EXPECT_TRUE(gaFields[size_t(dscaIndex)].bMandatoryInput);
    EXPECT_FALSE(gaFields[size_t(actvIndex)].bChanged);
    save();
    EXPECT_EQ(fieldRow(dscaSequ).value(0), "1");
    EXPECT_EQ(fieldRow(actvSequ), actvRow);
    EXPECT_EQ(tree.text(actv), actvText);
}

TEST_F(PropertiesWindowTest, ChangesOnSeveralTabsAreAppliedByOkAndStoredByTheSave) {
    ASSERT_EQ(fieldRow(10), (QStringList{"2", "", "1"}));
    PropertiesDialog* dialog = openProperties("f_10");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Field Properties") << "the menu's accelerator is no part of a title";
    EXPECT_FALSE(window->tvwGroups()->isEnabled());
    click(dialog, ctl::chkMandatoryInput);
    clickTab(dialog, 3);
    click(dialog, ctl::chkFieldInSingleOcc);
    clickTab(dialog, 5);
    click(dialog, ctl::txtMessage);
    QTest::keyClicks(widget(dialog, ctl::txtMessage), "dem00003");
    QTest::keyClick(widget(dialog, ctl::txtMessage), Qt::Key_Tab);
    click(dialog, ctl::cmdOk);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(window->tvwGroups()->isEnabled());
    EXPECT_TRUE(gbModified);
    save();
    EXPECT_FALSE(gbModified);
    EXPECT_EQ(fieldRow(10), (QStringList{"1", "dem00003", "2"}));
}

TEST_F(PropertiesWindowTest, ADomainPickedThroughItsZoomIsAppliedAndStored) {
    const QString where = "SELECT pacd, cdom, difo FROM qxlmd301 WHERE" + kForm + "AND sequ = 12";
    ASSERT_EQ(db.rows(where).value(0), (QStringList{"tc", "dsca", ""}));
    PropertiesDialog* dialog = openProperties("f_12");
    ASSERT_TRUE(dialog);
    // The domain session answers with the record of an amount domain.
    ASSERT_TRUE(factory->last);
    factory->last->execute(
        devserver::library::kControl,
        devserver::control::pushSession("qxlmd4500m000", devserver::SessionAnswerKind::Record,
                                        QString("tc").leftJustified(2) + QString("amnt").leftJustified(12)));
    click(dialog, ctl::cmdDomainZoom);
    EXPECT_EQ(widget<QLineEdit>(dialog, ctl::txtDomainCode)->text(), "amnt");
    EXPECT_EQ(focusName(dialog), ctl::txtDomainCode);
    // The amount's rules: its format linked and shown, the display length counted in digits.
    clickTab(dialog, 4);
    EXPECT_EQ(widget<QLineEdit>(dialog, ctl::txtDisplayFormat)->text(), "ZZZ,ZZZ,ZZ9.99");
    EXPECT_TRUE(widget<QCheckBox>(dialog, ctl::chkLinkDisplFormatToDomain)->isChecked());
    EXPECT_EQ(widget(dialog, ctl::fraMaxDispLen)->property("title").toString(), "Digits before Separator");
    click(dialog, ctl::cmdOk);
    EXPECT_FALSE(dialog->isVisible());
    save();
    EXPECT_EQ(db.rows(where).value(0), (QStringList{"tc", "amnt", "ZZZ,ZZZ,ZZ9.99"}));
}

TEST_F(PropertiesWindowTest, CancelLeavesTheDesignTablesAsTheyWere) {
    save();  // the alignment's positions first
    const QList<QStringList> before = db.rows("SELECT * FROM qxlmd301 WHERE" + kForm + "ORDER BY sequ");
    PropertiesDialog* dialog = openProperties("f_10");
    ASSERT_TRUE(dialog);
    click(dialog, ctl::chkMandatoryInput);
    clickTab(dialog, 5);
    click(dialog, ctl::txtMessage);
    QTest::keyClicks(widget(dialog, ctl::txtMessage), "dem00003");
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(gbModified);
    save();
    EXPECT_EQ(db.rows("SELECT * FROM qxlmd301 WHERE" + kForm + "ORDER BY sequ"), before);
}

// A label size that the label has no variant of shows the variant the server answers for it: what
// the property window, the tree and the preview show once OK is pressed is what they show when the
// saved form is opened again, and the design keeps the size that was typed.
TEST_F(PropertiesWindowTest, ALabelSizeShowsWhatTheFormShowsOnceOpenedAgain) {
    const QString labelLength =
        "SELECT l.llso FROM qxlmd308 l JOIN qxlmd301 f USING (cpac, cmod, cfrm, clan, vers, rele, cust, "
        "sequ) "
        "WHERE f." +
        kForm + "AND f.fldn = 'tcdem001.dsca'";
    ASSERT_EQ(db.rows(labelLength).value(0), QStringList{"20"});
    struct Shown {
        QString window, tree;
        std::optional<QString> preview;
    };
    // tcdem001.dsca has variants 10, 20 and 30 long: 25 falls between two, 5 below every one.
    for (const auto& [typed, variant] : {std::pair<QString, QString>{"25", "Description"}, {"5", "Descr."}}) {
        SCOPED_TRACE(typed.toStdString());
        const QString key = nodeOfField("tcdem001.dsca");
        ASSERT_FALSE(key.isEmpty());
        PropertiesDialog* dialog = openProperties(key);
        ASSERT_TRUE(dialog);
        clickTab(dialog, 2);
        auto* length = widget<QLineEdit>(dialog, ctl::txtLabelLengthSO);
        click(dialog, ctl::txtLabelLengthSO);
        QTest::keyClick(length, Qt::Key_End);
        QTest::keyClick(length, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(length, typed);
        QTest::keyClick(length, Qt::Key_Tab);
        Shown edited;
        edited.window = widget<QLabel>(dialog, ctl::lblLabelDescSOText)->text();
        click(dialog, ctl::cmdOk);
        ASSERT_FALSE(dialog->isVisible());
        edited.tree = window->tree().text(window->tree().find(key));
        edited.preview = previewLabelOf(key);
        EXPECT_EQ(edited.window, variant);
        EXPECT_TRUE(edited.tree.endsWith(" - " + variant)) << edited.tree.toStdString();
        EXPECT_EQ(edited.preview, variant);
        save();
        EXPECT_EQ(db.rows(labelLength).value(0), QStringList{typed});

        reopenForm();
        dialog = openProperties(key);
        ASSERT_TRUE(dialog);
        clickTab(dialog, 2);
        EXPECT_EQ(widget<QLineEdit>(dialog, ctl::txtLabelLengthSO)->text(), typed);
        Shown reopened;
        reopened.window = widget<QLabel>(dialog, ctl::lblLabelDescSOText)->text();
        click(dialog, ctl::cmdCancel);
        reopened.tree = window->tree().text(window->tree().find(key));
        reopened.preview = previewLabelOf(key);
        EXPECT_EQ(reopened.window, edited.window);
        EXPECT_EQ(reopened.tree, edited.tree);
        EXPECT_EQ(reopened.preview, edited.preview);
    }
}

// A label code whose look-up call fails is no missing label: the failed call's box names the call, and
// neither the missing-label box nor the question to create the label follows. The code typed stays for
// the next try, which finds the label.
TEST_F(PropertiesWindowTest, ALabelLookUpWhoseCallFailsIsNoMissingLabel) {
    const QString key = nodeOfField("tcdem001.item");
    ASSERT_FALSE(key.isEmpty());
    PropertiesDialog* dialog = openProperties(key);
    ASSERT_TRUE(dialog);
    clickTab(dialog, 2);
    auto* code = widget<QLineEdit>(dialog, ctl::txtLabelCode);
    auto* search = widget<QLineEdit>(dialog, ctl::txtLabelSearchString);
    // Without a search text a missing label is told; with one, its creation is offered.
    for (const auto& [searchText, typed] :
         {std::pair<QString, QString>{"", "tcdem001.dsca"}, {"Descr", "tcdem001.name"}}) {
        SCOPED_TRACE(typed.toStdString());
        search->setText(searchText);
        click(dialog, ctl::txtLabelCode);
        QTest::keyClick(code, Qt::Key_End);
        QTest::keyClick(code, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(code, typed);
        ASSERT_TRUE(factory->last);
        ASSERT_EQ(factory->last->execute(
                      devserver::library::kControl,
                      devserver::control::addFault("get.label", 1, devserver::FaultKind::Error, "7")),
                  0);
        dialogs().expectBoxContaining(R"(The server could not execute get.label("2","tc",")" + typed,
                                      platform::Ok);
        QTest::keyClick(code, Qt::Key_Backtab, Qt::ShiftModifier);  // Tab goes to the code's zoom button
        dialogs().verifyAllShown();
        EXPECT_EQ(code->text(), typed);
        EXPECT_EQ(focusName(dialog), ctl::txtLabelCode);
        EXPECT_EQ(search->text(), searchText);
    }
    QTest::keyClick(code, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(focusName(dialog), ctl::txtLabelCode);
    EXPECT_FALSE(widget<QLabel>(dialog, ctl::lblLabelDescSOText)->text().isEmpty());
    click(dialog, ctl::cmdCancel);
}

TEST_F(PropertiesWindowTest, PageDownWalksEveryNodeOfItsKindWithoutChangingAnything) {
    DesignTree& tree = window->tree();
    for (const QString prefix : {"f_", "p_", "g_"}) {
        SCOPED_TRACE(prefix.toStdString());
        QStringList expected;
        for (DesignNode node : tree.nodesInDisplayOrder())
            if (tree.key(node).startsWith(prefix) && tree.key(node) != "g_0") expected << tree.key(node);
        ASSERT_FALSE(expected.isEmpty());
        PropertiesDialog* dialog = openProperties(expected.first());
        ASSERT_TRUE(dialog);
        // The notes field has its label above it: its check reports that at every apply.
        if (prefix == "f_") dialogs().expectBoxContaining("Above the field", platform::Ok);
        QStringList walked{tree.key(tree.selected())};
        for (int step = 0; step < expected.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
            const QString key = tree.key(tree.selected());
            if (key != walked.last()) walked << key;
        }
        EXPECT_EQ(walked, expected);
        dialogs().verifyAllShown();
        EXPECT_FALSE(gbModified) << "showing and applying a stored record changes nothing";
        click(dialog, ctl::cmdOk);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(PropertiesWindowTest, ARefusedValueKeepsTheFocusInItsBoxWithItsTabShown) {
    PropertiesDialog* dialog = openProperties("f_10");
    ASSERT_TRUE(dialog);
    clickTab(dialog, 5);
    // Left by a click on another tab or by the key to the box before it (the key to the next one
    // goes to the box's own zoom button, which is meant to run no check).
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Shift+Tab" : "tab click");
        click(dialog, ctl::txtMessage);
        QTest::keyClicks(widget(dialog, ctl::txtMessage), "nosuch");
        dialogs().expectBoxContaining("nosuch", platform::Ok);
        if (byKey)
            QTest::keyClick(widget(dialog, ctl::txtMessage), Qt::Key_Backtab, Qt::ShiftModifier);
        else
            clickTab(dialog, 3);  // the leave check refuses: the message tab stays
        dialogs().verifyAllShown();
        EXPECT_EQ(focusName(dialog), ctl::txtMessage);
        EXPECT_EQ(dialog->tabBar()->currentIndex(), 4);
        EXPECT_TRUE(widget(dialog, ctl::fraProperties(5))->isVisible());
        EXPECT_EQ(widget<QLineEdit>(dialog, ctl::txtMessage)->text(), "");  // the check put the old code back
    }
    // An empty domain code found by OK: its page is shown and it gets the focus.
    clickTab(dialog, 4);
    click(dialog, ctl::chkLinkMaxInpLenToDomain);
    dialogs().expectBoxContaining("", platform::Ok);  // the value must not be empty
    dialogs().expectBoxContaining("", platform::Ok);  // the properties were not applied
    QTest::keyClick(widget(dialog, ctl::txtMaxInpLen), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget(dialog, ctl::txtMaxInpLen), Qt::Key_Backspace);
    click(dialog, ctl::cmdOk);
    dialogs().verifyAllShown();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(focusName(dialog), ctl::txtMaxInpLen);
}

// While the user is on Cancel the window's checks let everything pass, so Enter there cancels: the
// box left empty is not applied and the record keeps its value.
TEST_F(PropertiesWindowTest, EnterOnCancelCancels) {
    PropertiesDialog* dialog = openProperties("f_10");
    ASSERT_TRUE(dialog);
    const FieldDefinition before = gaFields[10];
    clickTab(dialog, 4);
    click(dialog, ctl::chkLinkMaxInpLenToDomain);
    QTest::keyClick(widget(dialog, ctl::txtMaxInpLen), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget(dialog, ctl::txtMaxInpLen), Qt::Key_Backspace);
    widget(dialog, ctl::cmdCancel)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focusName(dialog), ctl::cmdCancel);
    QTest::keyClick(widget(dialog, ctl::cmdCancel), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(gbModified);
    EXPECT_EQ(gaFields[10].iMaxInpLen, before.iMaxInpLen);
    EXPECT_EQ(gaFields[10].bLinkMaxInpLenToDomain, before.bLinkMaxInpLenToDomain);
}

// Enter is OK whatever control was clicked last, a disabled one too: the click asks for no help.
TEST_F(PropertiesWindowTest, EnterAfterAClickOnADisabledBoxActsAsOk) {
    PropertiesDialog* dialog = openProperties("g_2");
    ASSERT_TRUE(dialog);
    ASSERT_FALSE(widget(dialog, ctl::chkRepeatingGroup)->isEnabled());
    click(dialog, ctl::chkRepeatingGroup);
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PropertiesWindowTest, GrabsOfEachModeAndFieldTab) {
    const QString shots = QStringLiteral(CALVORO_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    for (const auto& [key, name] : {std::pair{"g_0", "form"}, {"g_2", "group"}, {"p_20", "picture"}}) {
        PropertiesDialog* dialog = openProperties(key);
        ASSERT_TRUE(dialog) << key;
        EXPECT_TRUE(dialog->grab().save(shots + "/properties_" + name + ".png"));
        click(dialog, ctl::cmdCancel);
    }
    PropertiesDialog* dialog = openProperties("f_3");
    ASSERT_TRUE(dialog);
    for (int tab = 1; tab <= 7; ++tab) {
        clickTab(dialog, tab);
        EXPECT_TRUE(widget(dialog, ctl::fraProperties(tab))->isVisible());
        EXPECT_TRUE(dialog->grab().save(shots + QString("/properties_field_tab%1.png").arg(tab)));
    }
}

}  // namespace

namespace {

// The zoom return field belongs to the main table of the session the field zooms to: checking a
// new zoom target hands that session's table over when the target box is left, so a return field
// of the session checked before is refused and one of the new session's table is taken.
TEST_F(PropertiesWindowTest, TheReturnFieldFollowsTheSessionCheckedLast) {
    PropertiesDialog* dialog = openProperties("f_10");
    ASSERT_TRUE(dialog);
    clickTab(dialog, 6);
    auto* kind = widget<QComboBox>(dialog, ctl::cboFieldZoom);
    ASSERT_TRUE(kind);
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Home);
    QTest::keyClick(kind, Qt::Key_Down);  // session
    ASSERT_EQ(kind->currentIndex(), 1);
    auto* target = widget<QLineEdit>(dialog, ctl::txtFieldZoomTo);
    auto* returned = widget<QLineEdit>(dialog, ctl::txtZoomReturnField);
    const auto type = [&](QLineEdit* box, const QString& text) {
        click(dialog, props::ControlId(box->objectName()));
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(box, text);
        EXPECT_EQ(box->text(), text);
    };
    const auto leaveReturnField = [&] { QTest::keyClick(returned, Qt::Key_Backtab, Qt::ShiftModifier); };
    // Main table tcdem001.
    type(target, "tcdem1100m000");
    type(returned, "tcdem001.item");
    leaveReturnField();
    EXPECT_EQ(returned->text(), "tcdem001.item");
    dialogs().verifyAllShown();

    // Main table tcdem002: the field of the old session is refused, the new session's is taken.
    type(target, "tcdem2100m000");
    type(returned, "tcdem001.name");
    dialogs().expectBoxContaining("tcdem001.name is not a field of table tcdem002", platform::Ok);
    leaveReturnField();
    dialogs().verifyAllShown();
    EXPECT_EQ(focusName(dialog), ctl::txtZoomReturnField);
    type(returned, "tcdem002.desc");
    leaveReturnField();
    dialogs().verifyAllShown();
    EXPECT_NE(focusName(dialog), ctl::txtZoomReturnField);
    EXPECT_EQ(returned->text(), "tcdem002.desc");
}

}  // namespace

namespace {

// The checks that ask the server whether a typed code exists, on their tabs: a call that fails (the
// server's error, or an answer that is no answer) is told in one box, the call's, which names the call and
// says that what was typed is kept and what to do next. The code stays in its box with the focus, and the
// next try, answered, takes it.
TEST_F(PropertiesWindowTest, AnExistenceCheckWhoseCallFailsKeepsWhatWasTypedInOneBox) {
    PropertiesDialog* dialog = openProperties("f_10");
    ASSERT_TRUE(dialog);
    struct Check {
        const char* name;
        int tab;
        props::ControlId box;
        QString typed;
        QString function;
        std::optional<props::ControlId> leaveTo;  // a click there leaves the box; else Shift+Tab
    };
    const Check checks[] = {
        {"zoom session", 6, ctl::txtFieldZoomTo, "tcdem1100m000", "get.session.vrc", ctl::txtZoomReturnField},
        {"message", 5, ctl::txtMessage, "dem00003", "get.message.vrc", std::nullopt},
    };
    const auto leave = [&](const Check& check, QLineEdit* box) {
        if (check.leaveTo)
            click(dialog, *check.leaveTo);
        else
            QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    };
    const QString kept = " What you typed is kept; try again once the server answers.";
    for (const Check& check : checks) {
        clickTab(dialog, check.tab);
        if (check.box == ctl::txtFieldZoomTo) {
            auto* kindList = widget<QComboBox>(dialog, ctl::cboFieldZoom);
            kindList->setFocus();
            QTest::keyClick(kindList, Qt::Key_Home);
            QTest::keyClick(kindList, Qt::Key_Down);  // session
        }
        // The failed check keeps the focus in the box: the second fault is met by the same box's check.
        for (const auto kind : {devserver::FaultKind::Error, devserver::FaultKind::ReturnValue}) {
            SCOPED_TRACE(std::string(check.name) + (kind == devserver::FaultKind::Error ? " error" : " x"));
            auto* box = widget<QLineEdit>(dialog, check.box);
            click(dialog, check.box);
            QTest::keyClick(box, Qt::Key_End);
            QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
            QTest::keyClicks(box, check.typed);
            ASSERT_TRUE(factory->last);
            ASSERT_EQ(factory->last->execute(
                          devserver::library::kControl,
                          devserver::control::addFault(check.function, 1, kind,
                                                       kind == devserver::FaultKind::Error ? "7" : "x")),
                      0);
            const qsizetype before = dialogs().shown.size();
            dialogs().expectBoxContaining(check.function, platform::Ok);
            leave(check, box);
            dialogs().verifyAllShown();
            ASSERT_EQ(dialogs().shown.size(), before + 1) << "one box";
            EXPECT_TRUE(dialogs().shown.last().prompt.endsWith(kept))
                << dialogs().shown.last().prompt.toStdString();
            EXPECT_EQ(box->text(), check.typed);
            EXPECT_EQ(focusName(dialog), check.box);
        }
        // Answered now: the code is taken and the focus moves on.
        auto* box = widget<QLineEdit>(dialog, check.box);
        const qsizetype before = dialogs().shown.size();
        leave(check, box);
        EXPECT_EQ(dialogs().shown.size(), before);
        EXPECT_EQ(box->text(), check.typed);
        EXPECT_NE(focusName(dialog), check.box);
    }
    click(dialog, ctl::cmdCancel);
}

}  // namespace
