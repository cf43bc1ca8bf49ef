// Copy, cut and paste of subtrees through the real windows on the demo form: keys and clicks on
// tvwGroups, then the save, then the stand-in server's design tables read with SQL.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <optional>

#include "clipboard/mod_Clipboard.h"
#include "clipboard/mod_Clipboard_Xml.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/DesignTreeModel.h"
#include "editor/frm_Calvoro.h"
#include "platform/ProgramExit.h"
#include "platform_qt/QtShell.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/InProcessFactory.h"
#include "support/TestDatabase.h"

namespace {

const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
const QString kForm = " WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001' AND clan = '2' ";

class ClipboardWindowTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gGLOB_ResetCoreState();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gCLIP_ResetState();
        platform::install(std::make_unique<InProcessFactory>(db.path()));
    }
    void TearDown() override {
        window.reset();
        gGLOB_SetMessageHandler({});
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gCLIP_ResetState();
        gGLOB_ResetCoreState();
        PlatformTest::TearDown();
    }
    void open(const QString& commandLine = kDemoLine) {
        window.reset();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
        // Questions are answered Yes (the delete of a cut, the save's checks), boxes OK.
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString&, const QString&, const QString&) {
                if (kind != 4) messages << QString("%1/%2").arg(kind).arg(code);
                return kind == 0 ? int(platform::Yes) : int(platform::Ok);
            });
        window = std::make_unique<frm_Calvoro>();
        gZINT_SetCommandLine(commandLine);
        window->Form_Load();
        window->show();
        QApplication::setActiveWindow(window.get());
        window->tvwGroups()->setFocus();
        QApplication::processEvents();
    }
    QTreeView* view() const { return window->tvwGroups(); }
    // A click on the node's line, as the developer selects it.
    void click(DesignNode node) {
        ASSERT_TRUE(node);
        window->tree().ensureVisible(node);
        QApplication::processEvents();
        const auto* model = qobject_cast<const DesignTreeModel*>(view()->model());
        const QRect rect = view()->visualRect(model->indexOf(node));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_EQ(window->tree().selected(), node);
    }
    void press(int key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(view(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // A group of the form that holds fields, and the number of its nodes with everything below.
    DesignNode groupWithFields(int& nodes) const {
        const DesignTree& tree = window->tree();
        for (const DesignNode n : tree.nodesInDisplayOrder()) {
            const QString key = tree.key(n);
            if (!gCALV_bIsGroupKey(key) || key == "g_0" || tree.childCount(n) == 0) continue;
            nodes = 0;
            for (const DesignNode m : tree.nodesInDisplayOrder()) nodes += m == n || tree.isAncestor(n, m);
            return n;
        }
        return {};
    }
    QString shape(DesignNode node = {}) const {
        const DesignTree& tree = window->tree();
        if (!node) node = tree.firstTopNode();
        QStringList children;
        for (int i = 0; i < tree.childCount(node); ++i) children << shape(tree.child(node, i));
        return tree.key(node) + (children.isEmpty() ? QString() : "(" + children.join(",") + ")");
    }
    QList<QStringList> rows(const QString& select) const { return db.rows(select + kForm + "ORDER BY 1"); }
    // The lines the view itself shows, top to bottom, as its own layout has them.
    QList<DesignNode> viewLines() const {
        const auto* model = qobject_cast<const DesignTreeModel*>(view()->model());
        QList<DesignNode> lines;
        for (QModelIndex i = model->index(0, 0); i.isValid(); i = view()->indexBelow(i))
            lines << model->nodeOf(i);
        return lines;
    }
    // The view shows what the tree holds: the same lines (so the same expanded nodes), the same
    // current node.
    void expectViewFollowsTree(const char* when) const {
        const DesignTree& tree = window->tree();
        EXPECT_EQ(viewLines(), tree.shownNodes()) << when;
        const auto* model = qobject_cast<const DesignTreeModel*>(view()->model());
        EXPECT_EQ(model->nodeOf(view()->currentIndex()), tree.selected()) << when;
    }

    TestDatabase db;
    std::unique_ptr<frm_Calvoro> window;
    QStringList messages;
};

TEST_F(ClipboardWindowTest, CopyPasteAndSaveStoresThePastedRecordsAndNothingElse) {
    open();
    // What a save of the form as it opens stores is the ground the paste is measured against.
    press(Qt::Key_S, Qt::ControlModifier);
    const QList<QStringList> groupsBefore = rows("SELECT grpi, labl, repe FROM qxlmd315");
    const QList<QStringList> fieldsBefore = rows("SELECT sequ, fldn, omod FROM qxlmd301");
    int subtree = 0;
    const DesignNode source = groupWithFields(subtree);
    ASSERT_TRUE(source);
    const int nodesBefore = window->tree().count();

    click(source);
    press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(mCLIP_CheckValueMatches(platform_.clipboard->text())) << "Ctrl+C copied the group";
    click(window->tree().find("g_0"));
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(window->tree().count(), nodesBefore + subtree) << "Ctrl+V pasted the group under the root";
    EXPECT_TRUE(gbModified);
    const QString pasted = window->tree().key(window->tree().lastChild(window->tree().find("g_0")));
    EXPECT_NE(pasted, window->tree().key(source));
    // For a person to look at: the pasted group at the end of the form.
    click(window->tree().find(pasted));
    const QString shots = QStringLiteral(CALVORO_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(window->grab().save(shots + "/paste_demo_form.png"));

    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(gbModified) << messages.join(' ').toStdString();
    const QList<QStringList> groupsAfter = rows("SELECT grpi, labl, repe FROM qxlmd315");
    const QList<QStringList> fieldsAfter = rows("SELECT sequ, fldn, omod FROM qxlmd301");
    // The stored rows of before are all there as they were; the new ones are the pasted records.
    for (const QStringList& row : groupsBefore)
        EXPECT_TRUE(groupsAfter.contains(row)) << row.join(' ').toStdString();
    for (const QStringList& row : fieldsBefore)
        EXPECT_TRUE(fieldsAfter.contains(row)) << row.join(' ').toStdString();
    int pastedFields = 0;
    for (const DesignNode n : window->tree().nodesInDisplayOrder())
        pastedFields += gCALV_bIsFieldKey(window->tree().key(n)) &&
                        window->tree().isAncestor(window->tree().find(pasted), n);
    EXPECT_EQ(fieldsAfter.size(), fieldsBefore.size() + pastedFields);
    EXPECT_GT(groupsAfter.size(), groupsBefore.size());
    EXPECT_TRUE(std::any_of(groupsAfter.begin(), groupsAfter.end(), [&](const QStringList& r) {
        return r[0].toInt() == gCALV_lIndexOfKey(pasted) + 1;
    }));
}

// The copy keys on the form root, in edit and in read-only mode, with the system's own clipboard:
// the structure copied before stays on it, and nothing else is put there.
TEST_F(ClipboardWindowTest, TheCopyKeysOnTheRootLeaveTheSystemClipboardAsItWas) {
    platform::install(std::make_unique<platform::QtClipboard>());
    QClipboard* system = QGuiApplication::clipboard();
    QString readOnly = kDemoLine;
    readOnly[47] = 'r';
    for (const QString& line : {kDemoLine, readOnly}) {
        SCOPED_TRACE(line.toStdString());
        open(line);
        system->setText("before");
        int subtree = 0;
        click(groupWithFields(subtree));
        press(Qt::Key_C, Qt::ControlModifier);
        const QString copied = system->text();
        ASSERT_TRUE(mCLIP_CheckValueMatches(copied)) << "Ctrl+C copied the group";
        click(window->tree().find("g_0"));
        for (const int key : {int(Qt::Key_C), int(Qt::Key_Insert)}) {
            press(key, Qt::ControlModifier);
            EXPECT_EQ(system->text(), copied) << QKeySequence(key).toString().toStdString();
        }
        EXPECT_EQ(window->tree().key(window->tree().selected()), "g_0");
    }
}

// A paste reaches the view in one step: afterwards the view shows every pasted node where the tree
// has it, expanded as in the tree, with the selection back where it was; a delete takes the lines away.
TEST_F(ClipboardWindowTest, PastedAndDeletedSubtreesAreShownAsTheTreeHoldsThem) {
    open();
    const DesignTree& tree = window->tree();
    int subtree = 0;
    const DesignNode group = groupWithFields(subtree);
    ASSERT_TRUE(group);
    // A field with follow-ups: its paste moves each follow-up under the field before it.
    DesignNode chained;
    for (const DesignNode n : tree.nodesInDisplayOrder())
        if (!chained && gCALV_bIsFieldKey(tree.key(n)) && tree.childCount(n) > 0) chained = n;
    ASSERT_TRUE(chained) << "the demo form has a field with follow-ups";
    const struct {
        DesignNode source, target;
    } cases[] = {{group, tree.find("g_0")}, {chained, tree.parent(chained)}};
    for (const auto& c : cases) {
        const int before = tree.count();
        click(c.source);
        press(Qt::Key_C, Qt::ControlModifier);
        click(c.target);
        press(Qt::Key_V, Qt::ControlModifier);
        const DesignNode pasted = tree.lastChild(c.target);
        ASSERT_GT(tree.count(), before) << tree.key(c.source).toStdString();
        ASSERT_NE(pasted, c.source);
        EXPECT_EQ(tree.selected(), c.target);
        expectViewFollowsTree("after the paste");
        // The pasted lines as the view shows them once its node is opened and closed by hand.
        click(pasted);
        press(Qt::Key_Asterisk, {});
        expectViewFollowsTree("with everything below the pasted node expanded");
        press(Qt::Key_Delete, {});
        EXPECT_FALSE(tree.contains(pasted));
        EXPECT_EQ(tree.count(), before);
        expectViewFollowsTree("after the delete");
    }
}

TEST_F(ClipboardWindowTest, CutAndPasteWithinTheFormSurvivesASaveAndANewStart) {
    open();
    int subtree = 0;
    const DesignNode source = groupWithFields(subtree);
    ASSERT_TRUE(source);
    const QString cutKey = window->tree().key(source);
    const int nodesBefore = window->tree().count();

    click(source);
    press(Qt::Key_X, Qt::ControlModifier);
    ASSERT_FALSE(window->tree().find(cutKey)) << "Ctrl+X removed the group";
    EXPECT_EQ(window->tree().count(), nodesBefore - subtree);
    click(window->tree().find("g_0"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window->tree().count(), nodesBefore);
    // The group's fields stand last now, and take the numbers after the last field's: the save tells them.
    dialogs().expectBoxContaining("gives fields other order numbers than any box has named", platform::Ok);
    press(Qt::Key_S, Qt::ControlModifier);
    dialogs().verifyAllShown();
    ASSERT_FALSE(gbModified) << messages.join(' ').toStdString();
    const QString saved = shape();

    open();
    EXPECT_EQ(shape(), saved);
}

}  // namespace
