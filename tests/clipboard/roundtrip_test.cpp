// What a paste accepts is stored by the next save and loads back as the same tree: every node of the
// demo form is copied and pasted under the form through the real window's keys, the form is saved,
// opened again, and compared with what was saved, value by value.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "clipboard/mod_Clipboard.h"
#include "clipboard/mod_Clipboard_Xml.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/DesignTreeModel.h"
#include "editor/demo_fixture.h"
#include "editor/frm_Calvoro.h"
#include "server/mod_ZarnInterface.h"
#include "support/DesignTreeDump.h"

namespace {

class PasteRoundTrip : public DemoWindowTest {
  protected:
    void TearDown() override {
        gGLOB_SetMessageHandler({});
        gCLIP_ResetState();
        DemoWindowTest::TearDown();
    }
    // Opens the demo form in a new window, as a new start does.
    void open() {
        window.reset();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString&, const QString&, const QString&) {
                if (kind != 4) messages << QString("%1/%2").arg(kind).arg(code);
                return kind == 0 ? int(platform::Yes) : int(platform::Ok);
            });
        window = std::make_unique<frm_Calvoro>();
        window->show();
        startForEditing();
    }
    void click(DesignNode node) { clickNode(node); }
    void press(int key) {
        QTest::keyClick(window->tvwGroups(), Qt::Key(key), Qt::ControlModifier);
        QApplication::processEvents();
    }
    QStringList tree() const { return dump::designTree(window->tree()); }

    QStringList messages;
};

TEST_F(PasteRoundTrip, EveryNodeOfTheDemoFormPastedSavedAndOpenedAgainIsTheSame) {
    open();
    QStringList keys;
    for (const DesignNode n : window->tree().nodesInDisplayOrder())
        if (window->tree().key(n) != "g_0") keys << window->tree().key(n);
    ASSERT_GT(keys.size(), 20);
    const int nodesBefore = window->tree().count();
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        const DesignNode source = window->tree().find(key);
        int subtree = 0;
        for (const DesignNode m : window->tree().nodesInDisplayOrder())
            subtree += m == source || window->tree().isAncestor(source, m);
        const int count = window->tree().count();
        click(source);
        press(Qt::Key_C);
        ASSERT_TRUE(mCLIP_CheckValueMatches(platform_.clipboard->text()));
        click(window->tree().find("g_0"));
        press(Qt::Key_V);
        EXPECT_EQ(window->tree().count(), count + subtree) << messages.join(' ').toStdString();
    }
    EXPECT_GT(window->tree().count(), 2 * nodesBefore - 1);
    press(Qt::Key_S);
    ASSERT_FALSE(gbModified) << messages.join(' ').toStdString();
    const QStringList saved = tree();
    ASSERT_TRUE(saved.join(" ").contains("lcontrol=")) << "the values are compared, not only the shape";

    open();
    const QStringList loaded = tree();
    ASSERT_EQ(loaded.size(), saved.size());
    for (qsizetype i = 0; i < saved.size(); ++i) EXPECT_EQ(loaded[i], saved[i]) << "line " << i;
}

// The copy of one field turned into a chain of count follow-ups, each the first child of the one
// before; the check value stamped anew.
QString followUpChain(const QString& copy, int count) {
    const qsizetype from = copy.indexOf("<field>");
    const qsizetype to = copy.lastIndexOf("</field>") + 8;
    const QString element = copy.mid(from, to - from - 8);
    const auto with = [](QString text, const QString& tag, int value) {
        const QString open = "<" + tag + ">";
        const qsizetype at = text.indexOf(open) + open.size();
        return text.replace(at, text.indexOf("</" + tag + ">", at) - at, QString(" %1").arg(value));
    };
    QString chain;
    for (int i = 1; i <= count; ++i) {
        QString e = with(element, "nomod", i);
        e = with(e, "lparentfield", i - 1);
        e = with(e, "lchildfield", i < count ? i + 1 : 0);
        e = with(e, "lnextfield", 0);
        // Follow-ups without labels, as the editor makes them: each adds its field's width.
        chain += i == 1 ? e : with(e, "ilabellengthso", 0);
    }
    for (int i = 0; i < count; ++i) chain += "</field>";
    QString text = QString(copy).replace(from, to - from, chain);
    const qsizetype open = text.indexOf("<cvr_id>") + 8;
    return text.replace(open, text.indexOf("</cvr_id>") - open,
                        mCLIP_NumberText(*mCLIP_ExpectedCheckValue(text)));
}

// A follow-up chain starts each field where the one before ends: 40 of them pass column 255, 39 end
// on column 250. The one that cannot be placed leaves no record, no node and no position changed;
// the one that can is stored and opened again as it was pasted.
TEST_F(PasteRoundTrip, AFollowUpChainPastColumn255IsRefusedWholeAndOneWithinIsStoredAndOpenedAgain) {
    open();
    click(window->tree().find("f_17"));
    press(Qt::Key_C);
    const QString copy = platform_.clipboard->text();
    const auto records = [] {
        QStringList out{QString("groups %1 fields %2 order %3 last %4")
                            .arg(gaGroups.size())
                            .arg(gaFields.size())
                            .arg(gaFieldOrder.size())
                            .arg(giNrOfFields)};
        for (const FieldDefinition& f : gaFields)
            out << QString("%1 %2 %3 %4 %5")
                       .arg(f.lFieldId)
                       .arg(f.nOmod)
                       .arg(f.iFieldXPos)
                       .arg(f.lNextField)
                       .arg(f.sNodeKey);
        for (const GroupDefinition& g : gaGroups)
            out << QString("%1 %2 %3 %4")
                       .arg(g.Grpi)
                       .arg(g.lFirstField)
                       .arg(g.iNrOfSubGroups)
                       .arg(g.sNodeKey);
        return out;
    };
    click(window->tree().find("g_0"));
    const QStringList treeBefore = tree();
    const QStringList recordsBefore = records();

    platform_.clipboard->setText(followUpChain(copy, 40));
    dialogs().expectBoxContaining("the field \"tcdem001.time\" would start at column 256, beyond column 255",
                                  platform::Ok);
    press(Qt::Key_V);
    dialogs().verifyAllShown();
    EXPECT_EQ(tree(), treeBefore);
    EXPECT_EQ(records(), recordsBefore);
    EXPECT_FALSE(gbModified);
    EXPECT_EQ(window->tree().selected(), window->tree().find("g_0"));

    platform_.clipboard->setText(followUpChain(copy, 39));
    press(Qt::Key_V);
    ASSERT_EQ(window->tree().count(), int(treeBefore.size()) + 39) << messages.join(' ').toStdString();
    press(Qt::Key_S);
    ASSERT_FALSE(gbModified) << messages.join(' ').toStdString();
    int rightMost = 0;
    for (const FieldDefinition& f : gaFields)
        if (f.lFieldId > 0) rightMost = std::max<int>(rightMost, f.iFieldXPos);
    EXPECT_EQ(rightMost, 250);
    const QStringList saved = tree();

    open();
    EXPECT_EQ(tree(), saved);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

}  // namespace
