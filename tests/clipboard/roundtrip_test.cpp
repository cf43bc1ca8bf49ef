// What a paste accepts is stored by the next save and loads back as the same tree: every node of the
// demo form is copied and pasted under the form through the real window's keys, the form is saved,
// opened again, and compared with what was saved, value by value.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "clipboard/mod_Clipboard.h"
#include "clipboard/mod_Clipboard_Paste.h"
#include "clipboard/mod_Clipboard_Xml.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/DesignTreeModel.h"
#include "editor/demo_fixture.h"
#include "editor/frm_Calvoro.h"
#include "platform_qt/QtShell.h"
#include "server/mod_ZarnGlobal_Layouts.h"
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

// The text with its check value stamped anew.
QString stamped(QString text) {
    const qsizetype open = text.indexOf("<cvr_id>") + 8;
    return text.replace(open, text.indexOf("</cvr_id>") - open,
                        mCLIP_NumberText(*mCLIP_ExpectedCheckValue(text)));
}

// The copy of one field turned into a chain of count follow-ups, each the first child of the one
// before and indented one deeper, as a copy writes it; the check value stamped anew.
QString followUpChain(const QString& copy, int count) {
    const qsizetype from = copy.indexOf("\t\t<field>\r\n");
    const qsizetype to = copy.lastIndexOf("</field>\r\n") + 10;
    const qsizetype props = copy.indexOf("\t\t\t<fieldprops>");
    const QString fieldProps = copy.mid(props, copy.indexOf("</fieldprops>\r\n") + 15 - props);
    const auto with = [](QString text, const QString& tag, int value) {
        const QString open = "<" + tag + ">";
        const qsizetype at = text.indexOf(open) + open.size();
        return text.replace(at, text.indexOf("</" + tag + ">", at) - at, mCLIP_NumberText(value));
    };
    QString chain;
    for (int i = 1; i <= count; ++i) {
        QString e = with(fieldProps, "nomod", i);
        e = with(e, "lparentfield", i - 1);
        e = with(e, "lchildfield", i < count ? i + 1 : 0);
        e = with(e, "lnextfield", 0);
        // Follow-ups without labels, as the editor makes them: each adds its field's width.
        if (i > 1) e = with(e, "ilabellengthso", 0);
        const QString deeper(i - 1, '\t');
        e = deeper + e.replace("\r\n", "\r\n" + deeper);
        e.chop(deeper.size());
        chain += QString(i + 1, '\t') + "<field>\r\n" + e;
    }
    for (int i = count; i >= 1; --i) chain += QString(i + 1, '\t') + "</field>\r\n";
    return stamped(QString(copy).replace(from, to - from, chain));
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

// Everything of the form a paste could touch: the tree with the values of its nodes, every record
// slot with its links and values, the field order and the domains.
QStringList formState(const DesignTree& tree) {
    QStringList out = dump::designTree(tree);
    out << QString("groups %1 fields %2 order %3 last %4 domains %5")
               .arg(gaGroups.size())
               .arg(gaFields.size())
               .arg(gaFieldOrder.size())
               .arg(giNrOfFields)
               .arg(giNrOfDomains);
    for (const GroupDefinition& g : gaGroups)
        out << QString("%1 %2 %3 %4 %5 %6 %7 ")
                       .arg(g.Grpi)
                       .arg(g.lParentGroup)
                       .arg(g.lNextGroup)
                       .arg(g.lChildGroup)
                       .arg(g.lFirstField)
                       .arg(g.iNrOfSubGroups)
                       .arg(g.sNodeKey) +
                   dump::carried(gCLIP_GroupRows(), g);
    for (const FieldDefinition& f : gaFields)
        out << QString("%1 %2 %3 %4 %5 %6 %7 %8 %9 ")
                       .arg(f.lFieldId)
                       .arg(f.nOmod)
                       .arg(f.Grpi)
                       .arg(f.lParentField)
                       .arg(f.lChildField)
                       .arg(f.lNextField)
                       .arg(f.iFieldXPos)
                       .arg(f.nDomainIndex)
                       .arg(f.sNodeKey) +
                   dump::carried(gCLIP_FieldRows(), f);
    for (const FieldOrderEntry& e : gaFieldOrder) out << QString("order %1 %2").arg(e.nOmod).arg(e.lFieldId);
    for (int d = 1; d <= giNrOfDomains; ++d) out << "domain " + gaDomains[size_t(d)].sDomain;
    return out;
}

// Texts that are not as a copy writes them, that hold what no text of a form holds, that name a
// table column the server does not know or that are longer than any copy: each is refused by the
// paste key with its own box, and the form, its records and its domains stay as they were.
TEST_F(PasteRoundTrip, RefusedPastesSayWhyAndChangeNothing) {
    open();
    click(window->tree().find("f_17"));
    press(Qt::Key_C);
    const QString copy = platform_.clipboard->text();
    ASSERT_TRUE(copy.contains("<sfieldname>tcdem001.time</sfieldname>"));
    ASSERT_TRUE(copy.contains("<bistablefield>True</bistablefield>"));
    const auto with = [&](const QString& from, const QString& to) {
        EXPECT_TRUE(copy.contains(from)) << from.toStdString();
        return stamped(QString(copy).replace(from, to));
    };
    const QString name = "<sfieldname>tcdem001.time</sfieldname>";
    const QString domain = "<sdomaincode>time</sdomaincode>";
    struct Case {
        const char* name;
        QString text;
        QString message;
    };
    const Case cases[] = {
        {"end tag of another name", with(name, "<sfieldname>tcdem001.time</rfieldname>"),
         "line 10: <sfieldname> ends with </rfieldname>"},
        {"Boolean in lower case", with("<bdefault>False</bdefault>", "<bdefault>false</bdefault>"),
         "(<bdefault>false</bdefault>) does not spell its value as a copy does"},
        {"invalid UTF-8 in the domain code", with(domain, "<sdomaincode>ti\uFFFDe</sdomaincode>"),
         "line 17 holds U+FFFD, which stands for bytes that are not UTF-8 text"},
        {"unpaired surrogate in a label", with("<slabeldescso>", QString("<slabeldescso>") + QChar(0xD800)),
         "holds the unpaired surrogate U+D800"},
        {"table that does not exist", with(name, "<sfieldname>tcdem0ot.time</sfieldname>"),
         "the table field \"tcdem0ot.time\" names no table column the server knows"},
        {"column that does not exist", with(name, "<sfieldname>tcdem001.tine</sfieldname>"),
         "the table field \"tcdem001.tine\" names no table column the server knows"},
        {"table field without a name", with(name, "<sfieldname></sfieldname>"),
         "a table field has no field name"},
        {"longer than any copy", copy + QString(kClipMaxTextLength, ' '), "more than the copy of any form"},
    };
    click(window->tree().find("g_0"));
    const QStringList before = formState(window->tree());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform_.clipboard->setText(c.text);
        dialogs().expectBoxContaining(c.message, platform::Ok);
        press(Qt::Key_V);
        dialogs().verifyAllShown();
        EXPECT_EQ(formState(window->tree()), before);
        EXPECT_FALSE(gbModified);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    }
}

// A label description longer than the column it is fetched from comes from no copy: made by hand,
// with its check value worked out again, it is refused as it is read, with its line and its field,
// when Ctrl+V pastes it from the system clipboard; one at the column's width is pasted.
TEST_F(PasteRoundTrip, ALabelLongerThanItsColumnIsRefusedFromTheSystemClipboard) {
    platform::install(std::make_unique<platform::QtClipboard>());
    QClipboard* system = QGuiApplication::clipboard();
    open();
    click(window->tree().find("f_17"));
    press(Qt::Key_C);
    const QString copy = system->text();
    ASSERT_TRUE(mCLIP_CheckValueMatches(copy)) << "Ctrl+C put the field on the system clipboard";
    const qsizetype from = copy.indexOf("<slabeldescso>") + 14;
    const qsizetype to = copy.indexOf("</slabeldescso>");
    const qsizetype line = copy.left(from).count('\n') + 1;
    const auto withLabel = [&](qsizetype length) {
        return stamped(QString(copy).replace(from, to - from, QString(length, 'x')));
    };
    const qsizetype width = mZGLOB_PlanColumn("labelset", "desc").length;
    click(window->tree().find("g_0"));
    const QStringList before = formState(window->tree());
    for (const qsizetype length : {width + 1, qsizetype(8000000)}) {
        SCOPED_TRACE(length);
        system->setText(withLabel(length));
        dialogs().expectBoxContaining(
            QStringLiteral("line %1: the field \"tcdem001.time\" holds <slabeldescso> of %L2 characters, "
                           "which is longer than the %3 characters of labelset.desc")
                .arg(line)
                .arg(length)
                .arg(width),
            platform::Ok);
        press(Qt::Key_V);
        dialogs().verifyAllShown();
        EXPECT_EQ(formState(window->tree()), before);
        EXPECT_FALSE(gbModified);
    }
    const int count = window->tree().count();
    system->setText(withLabel(width));
    press(Qt::Key_V);
    ASSERT_EQ(window->tree().count(), count + 1) << messages.join(' ').toStdString();
    EXPECT_EQ(gaFields[size_t(mlFirstPastedIndex)].sLabelDescSO, QString(width, 'x'));
}

// A table field's domain is its table's, as every load reads it: pasted with an empty domain code,
// with another domain, or not marked as a table field, the field holds the table's domain at once,
// and what the save stores opens again as it was pasted.
TEST_F(PasteRoundTrip, ATableFieldTakesItsDomainFromItsTableAndOpensAgainAsPasted) {
    open();
    click(window->tree().find("f_17"));
    press(Qt::Key_C);
    const QString copy = platform_.clipboard->text();
    const QString domain = "<sdomaincode>time</sdomaincode>";
    const QString table = "<bistablefield>True</bistablefield>";
    ASSERT_TRUE(copy.contains(domain) && copy.contains(table));
    const QString texts[] = {
        stamped(QString(copy).replace(domain, "<sdomaincode></sdomaincode>")),
        stamped(QString(copy).replace(domain, "<sdomaincode>amnt</sdomaincode>")),
        stamped(QString(copy)
                    .replace(domain, "<sdomaincode>amnt</sdomaincode>")
                    .replace(table, "<bistablefield>False</bistablefield>")),
    };
    const QString pastedLine = "sfieldname=tcdem001.time sdomainpackage=tc sdomaincode=time";
    const qsizetype alike = tree().filter(pastedLine).size();
    click(window->tree().find("g_0"));
    for (const QString& text : texts) {
        const int count = window->tree().count();
        platform_.clipboard->setText(text);
        press(Qt::Key_V);
        ASSERT_EQ(window->tree().count(), count + 1) << messages.join(' ').toStdString();
        const FieldDefinition& pasted = gaFields[size_t(mlFirstPastedIndex)];
        EXPECT_EQ(pasted.sFieldName, "tcdem001.time");
        EXPECT_EQ(pasted.sDomainPackage + pasted.sDomainCode, "tctime");
        EXPECT_TRUE(pasted.bIsTableField);
    }
    press(Qt::Key_S);
    ASSERT_FALSE(gbModified) << messages.join(' ').toStdString();
    const QStringList saved = tree();
    EXPECT_EQ(saved.filter(pastedLine).size(), alike + 3);

    open();
    EXPECT_EQ(tree(), saved);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

}  // namespace
