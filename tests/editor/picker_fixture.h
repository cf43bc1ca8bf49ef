#pragma once
// The main window started on a demo form of the stand-in server in this process, with the table-field
// picker and the message service recording what it is asked to show.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <memory>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/DesignTreeModel.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Save.h"
#include "editor/frm_Calvoro_Sessions.h"
#include "editor/frm_Calvoro_TableFields.h"
#include "editor/frm_TableFields.h"
#include "engine/ControlLibrary.h"
#include "engine/Journal.h"
#include "engine/Libraries.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/InProcessFactory.h"
#include "support/TestDatabase.h"

// The demo forms: two views (type 1), one view (type 2) and type 4, all on the main table tcdem001.
inline const QString kTwoViewForm = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
inline const QString kOneViewForm = "tc dem 1200m0001 2 2 2 7.0  b  dev  tcdem001  2n,Demo item selection";
inline const QString kType4Form = "tc dem 1300m0001 2 2 2 7.0  b  dev  tcdem001  4n,Demo item attachments";

class PickerWindowTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetAll();
        // Headless: a session answers from what the test scripts, never from a window.
        platform::install(std::make_unique<InProcessFactory>(db.path(), true));
    }
    void TearDown() override {
        window.reset();
        gGLOB_SetMessageHandler({});
        resetAll();
        PlatformTest::TearDown();
    }
    void resetAll() {
        gCVR_ResetTableFields();
        gCVR_ResetGenerateState();
        gCVR_ResetSaveState();
        gCVR_ResetToolSessionState();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
    }
    // Starts the editor on a form; every message is recorded as "kind/number" (status texts apart)
    // and answered by `answer` (Yes to questions, OK to boxes unless told otherwise).
    void open(const QString& commandLine = kTwoViewForm) {
        window.reset();
        resetAll();
        messages.clear();
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString& a1, const QString&, const QString&) {
                if (kind == 4) return 0;
                messages << QString("%1/%2").arg(kind).arg(code);
                arguments << a1;
                if (answer) return answer(kind, code);
                return kind == 0 ? int(platform::Yes) : int(platform::Ok);
            });
        window = std::make_unique<frm_Calvoro>();
        gZINT_SetCommandLine(commandLine);
        window->Form_Load();
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    frm_TableFields& picker() { return gCVR_LoadTableFields(*window); }
    DesignTree& fields() { return picker().tree(); }
    DesignTree& design() { return window->tree(); }
    // The picker node of a field of the main table or of an expanded table, by its text's start.
    DesignNode pickerNode(const QString& textStart) {
        for (const DesignNode n : fields().nodesInDisplayOrder())
            if (fields().text(n).startsWith(textStart)) return n;
        return {};
    }
    const TableFieldDefinition& entry(DesignNode node) {
        return gaTableFields[size_t(frm_TableFields::entryOfKey(fields().key(node)))];
    }
    // A click on a node's line of a tree view.
    static void click(QTreeView* view, DesignNode node, Qt::MouseButton button = Qt::LeftButton) {
        const auto* model = qobject_cast<const DesignTreeModel*>(view->model());
        model->tree()->ensureVisible(node);
        QApplication::processEvents();
        const QRect rect = view->visualRect(model->indexOf(node));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(view->viewport(), button, {}, rect.center());
        QApplication::processEvents();
    }
    // The first click of a double click selects the node, the second opens it.
    static void doubleClick(QTreeView* view, DesignNode node) {
        click(view, node);
        const auto* model = qobject_cast<const DesignTreeModel*>(view->model());
        const QRect rect = view->visualRect(model->indexOf(node));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }
    // The tree as text: key(children) in display order.
    static QString shape(const DesignTree& tree, DesignNode node = {}) {
        if (!node) node = tree.firstTopNode();
        QStringList children;
        for (int i = 0; i < tree.childCount(node); ++i) children << shape(tree, tree.child(node, i));
        return tree.key(node) + (children.isEmpty() ? QString() : "(" + children.join(",") + ")");
    }
    // Field names of the nodes below a node, as the tree shows them: name(children).
    QString names(DesignNode node) {
        QStringList parts;
        for (int i = 0; i < design().childCount(node); ++i) {
            const DesignNode child = design().child(node, i);
            const QString key = design().key(child);
            QString part = gCALV_bIsFieldKey(key) ? gaFields[size_t(gCALV_lIndexOfKey(key))].sFieldName : key;
            if (design().childCount(child) > 0) part += "(" + names(child) + ")";
            parts << part;
        }
        return parts.join(",");
    }
    FieldDefinition& fieldOf(DesignNode node) {
        return gaFields[size_t(gCALV_lIndexOfKey(design().key(node)))];
    }

    // --- the stand-in server's control library and journal ---------------------------------------
    void control(const QString& callText) {
        ASSERT_EQ(goZarnObject->execute(devserver::library::kControl, callText), 0);
        ASSERT_EQ(goZarnObject->zarnError(), 0);
    }
    void resetJournal() { control(devserver::control::resetJournal()); }
    // The call texts sent to one function since the journal was last reset.
    QStringList callsTo(const QString& function) {
        goZarnObject->execute(devserver::library::kControl, devserver::control::readJournal());
        const auto entries = devserver::Journal::fromText(goZarnObject->returnValue());
        QStringList calls;
        for (const auto& e : entries.value_or(QList<devserver::JournalEntry>{}))
            if (e.callText.startsWith(function + QLatin1Char('('))) calls << e.callText;
        return calls;
    }

    // --- tables of the test's own ------------------------------------------------------------------
    struct TableField {
        TableField(QString fieldName, QString domainCode = {}, QString referenced = {}, int combinedFlag = 2,
                   int activeFlag = 1, int elementCount = 0)
            : name(std::move(fieldName)),
              domain(std::move(domainCode)),
              reference(std::move(referenced)),
              combined(combinedFlag),
              active(activeFlag),
              elements(elementCount) {}
        QString name;
        QString domain;     // code of a domain of package tc; "" for none
        QString reference;  // "tcdemnnn.field" of a referenced table, "" for none
        int combined;       // 1: a combined field
        int active;         // 2: inactive
        int elements;       // an array field has more than 0
    };
    // Adds table tcdem<number> of version 7.0/b/dev with its fields in order; index lists the fields of
    // its primary index.
    void addTable(const QString& number, const QList<TableField>& tableFields,
                  const QStringList& index = {}) {
        db.exec(QString("INSERT INTO qxlmd420 (cpac, cmod, flno, vers, rele, cust, \"desc\") VALUES "
                        "('tc', 'dem', '%1', '7.0', 'b', 'dev', 'Test table %1')")
                    .arg(number));
        QStringList rows;
        for (const TableField& f : tableFields) {
            const QString table = f.reference.section('.', 0, 0);
            rows << QString(
                        "('tc', 'dem', '%1', '7.0', 'b', 'dev', '%2', %3, %4, '%5', '%6', %7, %8, '%9', "
                        "'%10', "
                        "'%11', '%12', '')")
                        .arg(number, f.name)
                        .arg(rows.size() + 1)
                        .arg(f.combined)
                        .arg(f.domain.isEmpty() ? "" : "tc", f.domain)
                        .arg(f.elements)
                        .arg(f.active)
                        .arg(table.left(2), table.mid(2, 3), table.mid(5, 3), f.reference.section('.', 1));
        }
        db.exec(
            "INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, comb, pacd, cdom, dept, "
            "acti, "
            "rfpa, rfmo, rffn, rffd, clab) VALUES " +
            rows.join(", "));
        int seqn = 0;
        for (const QString& field : index)
            db.exec(QString("INSERT INTO zz_index_fields (cpac, cmod, flno, indx, seqn, fdnm) VALUES "
                            "('tc', 'dem', '%1', 1, %2, '%3')")
                        .arg(number)
                        .arg(++seqn)
                        .arg(field));
    }

    TestDatabase db;
    std::unique_ptr<frm_Calvoro> window;
    QStringList messages;
    QStringList arguments;
    std::function<int(int kind, int code)> answer;
};
