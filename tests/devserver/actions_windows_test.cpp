/*
 * Tests the session windows both by building the dialogs directly and by letting the engine open
 * them during a call. In the second way a zero-delay timer is queued before the call, since the
 * call does not return until its modal window is closed. The timer fires inside the window's own
 * event loop, where it plays the person: it finds the active modal window, checks or changes it,
 * and accepts or closes it. What the call then returns shows whether that choice came back through
 * the engine. Each test has its own database and an engine made at first use.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

#include "engine/Engine.h"
#include "engine/Libraries.h"
#include "engine/SessionWindows.h"
#include "engine/WindowApplication.h"
#include "support/TestDatabase.h"
#include "windows/SessionDialogs.h"

using namespace devserver;
using namespace devserver::windows;

namespace {

// The session windows of a server that runs for a person, offscreen.
class SessionWindowsTest : public ::testing::Test {
  protected:
    // The argument counts only in the call that creates the engine; later calls return that engine
    // whatever they pass. A test that needs windows must therefore call engine(false) before
    // anything else, state() included, because state() would create a headless one.
    Engine& engine(bool headless = true) {
        if (!mEngine)
            mEngine =
                std::make_unique<Engine>(db.path(), ServerOptions{.testMode = true, .headless = headless});
        return *mEngine;
    }
    ServerState& state() { return engine().state(); }

    // Declared before the engine so that it is destroyed after it: the engine is gone before its
    // database is.
    TestDatabase db;
    std::unique_ptr<Engine> mEngine;
};

// The start key runs its parts together without separators, the label filled up to 17 characters.
// This label has exactly 17, so no blank is added here.
const QString kLabelStart = "2tc" + QString("tcdem.grp.amounts").leftJustified(17) + "+1+20";

// A missing cell reads as an empty text, so a wrong row or column fails the comparison instead of
// dereferencing null.
QString cell(QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

TEST_F(SessionWindowsTest, TablePickerOpensAtTheStartRecordAndFilters) {
    const auto rows = loadSessionRows(state(), "qxlmd140", kLabelStart);
    ASSERT_TRUE(rows);
    TablePickerDialog picker(sessionGrid(*rows, "qxlmd1140m000"), rows->startRow);
    ASSERT_EQ(picker.currentRow(), rows->startRow);
    EXPECT_EQ(cell(picker.table(), static_cast<int>(picker.currentRow()), 2), "tcdem.grp.amounts");
    EXPECT_EQ(cell(picker.table(), static_cast<int>(picker.currentRow()), 4), "20");

    // The filter also finds text in column 8, not just in the label code, and leaves a matching
    // row current.
    picker.setFilter("bedragen");
    ASSERT_GE(picker.currentRow(), 0);
    EXPECT_EQ(cell(picker.table(), static_cast<int>(picker.currentRow()), 8), "Bedragen");
    picker.setFilter("no label holds this");
    EXPECT_EQ(picker.currentRow(), -1);
}

TEST_F(SessionWindowsTest, GridFormViewIconChooserAndDocumentShowTheirData) {
    const auto forms = loadSessionRows(state(), "qxlmd300", "2tcdem1100m0001");
    ASSERT_TRUE(forms);
    const QList<QStringList> selected = selectedRows(*forms, "2tcdem1100m0001");
    ASSERT_FALSE(selected.isEmpty());
    RowGridDialog grid({"qxlmd3110s000", {"clan", "cpac", "cmod", "cfrm"}, selected});
    // The key 2tcdem1100m0001 splits over the four columns as 2, tc, dem and 1100m0001, so column
    // 3 holds the form.
    EXPECT_EQ(cell(grid.table(), 0, 3), "1100m0001");

    const QList<QStringList> fields = formViewRows(state(), "tcdem1100m000");
    // The expected count comes from the table, so added sample fields do not break the test. The
    // query names the form alone, so it holds while no other package or module has a form
    // 1100m0001.
    EXPECT_EQ(fields.size(),
              state().store.selectValue("SELECT count(*) FROM qxlmd301 WHERE cfrm = '1100m0001'")->toInt());

    IconChooserDialog chooser("form_tc",
                              iconsWithPictures(state(), "form_tc", {"demo.item", "demo.logo", "demo.warn"}),
                              "demo.warn");
    EXPECT_EQ(chooser.chosenIcon(), "demo.warn");
    EXPECT_FALSE(chooser.list()->item(1)->icon().isNull());

    DocumentDialog reader("Documentation", "Some text", true);
    EXPECT_TRUE(reader.editor()->isReadOnly());
    DocumentDialog writer("Edit documentation", "Some text", false);
    writer.editor()->setPlainText("Other text");
    EXPECT_EQ(writer.text(), "Other text");
}

TEST_F(SessionWindowsTest, AZoomForAPersonAnswersTheRowChosenInThePicker) {
    engine(false);
    // Queued before the call: once execute has opened the picker, nothing after it runs until the
    // picker closes.
    QTimer::singleShot(0, [] {
        QWidget* window = QApplication::activeModalWidget();
        if (auto* picker = dynamic_cast<TablePickerDialog*>(window)) return picker->accept();
        if (window) window->close();  // never left waiting: a wrong window cancels and the test fails
    });
    const CallOutcome outcome = engine().execute(
        library::kExtInt, "start.zarn.session(\"qxlmd1140m000\",\"qxlmd140\",\"" + kLabelStart +
                              "\",0,\"clab ,leng ,lhgt\",\"                      \",\"\")");
    // Accepting without moving takes the start record. Its values follow the order of the
    // requested fields, so length 20 comes before height 1 although the start key ends in +1+20.
    EXPECT_EQ(outcome.zarnError, 0);
    EXPECT_EQ(outcome.returnValue, "0");
    EXPECT_TRUE(outcome.returnCall.contains("\"tcdem.grp.amounts 20 1\""))
        << outcome.returnCall.toStdString();

    QTimer::singleShot(0, [] {
        if (QWidget* window = QApplication::activeModalWidget()) window->close();
    });
    // Closing the picker instead of accepting it is answered with -1.
    const CallOutcome cancelled = engine().execute(
        library::kExtInt, "start.zarn.session(\"qxlmd1140m000\",\"qxlmd140\",\"" + kLabelStart +
                              "\",0,\"clab\",\"                      \",\"\")");
    EXPECT_EQ(cancelled.returnValue, "-1");
}

// Each session window a person meets opens wide enough for every column it lists (or as wide as the
// screen leaves room for), titled with what it shows rather than with the session's code.
TEST_F(SessionWindowsTest, SessionWindowsOpenShowingTheirColumnsUnderATitleThatSaysWhatTheyShow) {
    engine(false);
    struct Case {
        // Words for the failure trace, not a session code.
        const char* session;
        QString call;
        QString title;
    };
    // 22 blanks are just as long as the longest answer expected in these tests: 17 for the label,
    // a blank, 2 for the length, a blank and 1 for the height.
    const QString record = "\"" + QString(22, ' ') + "\"";
    const QList<Case> cases = {
        {"label look-up",
         "start.zarn.session(\"qxlmd1140m000\",\"qxlmd140\",\"" + kLabelStart + "\",0,\"clab\"," + record +
             ",\"\")",
         "Labels"},
        {"tools session",
         "start.zarn.session(\"qxlmd3110s000\",\"qxlmd300\",\"2tcdem1100m0001\",0,\"\"," + record + ",\"\")",
         "Forms - Standard options"},
        {"runtime view", "start.zarn.session(\"tcdem1100m000\",\"\",\"\",1,\"\"," + record + ",\"\")",
         "Demo items (single occurrence)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        // The checks below run only if a window with a table appears; without this flag a call
        // that opened none would pass.
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget* window = QApplication::activeModalWidget();
            auto* table = window ? window->findChild<QTableWidget*>() : nullptr;
            if (table) {
                seen = true;
                // Delivers pending layout and resize events, so that the sizes read below are the
                // settled ones.
                QApplication::processEvents();
                EXPECT_EQ(window->windowTitle(), c.title);
                const QSize room = window->screen()->availableGeometry().size();
                // The header's length is the sum of the column widths; the viewport is what is
                // left for them beside the row header and scroll bar.
                const bool fits = table->horizontalHeader()->length() <= table->viewport()->width();
                EXPECT_TRUE(fits || window->width() == room.width())
                    << "columns " << table->horizontalHeader()->length() << " in "
                    << table->viewport()->width();
                EXPECT_LE(window->width(), room.width());
                EXPECT_LE(window->height(), room.height());
                // At most five rows must fit: 3 rows of 30 pixels ask for 90, 40 such rows for
                // 150.
                EXPECT_GE(table->viewport()->height(), std::min(table->rowCount(), 5) * table->rowHeight(0))
                    << "the first rows show";
            }
            // Closed even if it has no table, or execute would never return.
            if (window) window->close();
        });
        engine().execute(library::kExtInt, c.call);
        EXPECT_TRUE(seen);
    }
}

// The server executable shows its windows through the module beside it: loaded from the program's
// own folder as the executable loads it, the module's windows show what the engine hands them and
// the engine answers with what the person chose there.
TEST_F(SessionWindowsTest, TheModuleBesideTheProgramShowsTheSessionsAndTheirAnswersComeBack) {
    QString error;
    WindowService* module = loadWindowModule(error);
    ASSERT_TRUE(module) << error.toStdString();
    ASSERT_NE(module, &linkedWindows()) << "the module's windows, not the ones this program links";
    bindSessionWindows([module] { return module; });
    // The binding outlives this test, so the guard puts the linked windows back even when an
    // ASSERT leaves early.
    const auto linked = qScopeGuard([] { bindSessionWindows([] { return &linkedWindows(); }); });
    engine(false);

    struct Case {
        const char* what;
        QString call;
        // Runs while the dialog is open. An ASSERT in it leaves only this function, and the timer
        // then closes the dialog.
        std::function<void(QDialog&)> person;
        QString returnValue;
        QString returned;  // in the returned call
    };
    const QString record = "\"" + QString(22, ' ') + "\"";
    const QString labels = "start.zarn.session(\"qxlmd1140m000\",\"qxlmd140\",\"" + kLabelStart +
                           "\",0,\"clab ,leng ,lhgt\"," + record + ",\"\")";
    const QString document =
        R"(write.tech.doc("2","tc","dem","1100m0001","7.0 ","b ","dev ","tcdem001.qty"))";
    const QList<Case> cases = {
        {"a label picked where the picker opens", labels, [](QDialog& d) { d.accept(); }, "0",
         "\"tcdem.grp.amounts 20 1\""},
        {"the picker closed", labels, [](QDialog& d) { d.close(); }, "-1", ""},
        {"an icon chosen from the pictures shown", R"(select.icon("form_tc","demo.logo       "))",
         [](QDialog& d) {
             // The dialog comes from the module, so its parts are looked up by Qt's widget types.
             auto* list = d.findChild<QListWidget*>();
             ASSERT_TRUE(list);
             ASSERT_EQ(list->count(), 3);
             // The call's trailing blanks do not keep the icon from being found. The answer is
             // filled up again: demo.warn and 7 blanks make 16 characters.
             EXPECT_EQ(list->currentItem()->text(), "demo.logo");
             EXPECT_FALSE(list->item(2)->icon().isNull());
             list->setCurrentRow(2);
             d.accept();
         },
         "0", "\"demo.warn       \""},
        {"a documentation text saved", document,
         [](QDialog& d) {
             auto* editor = d.findChild<QPlainTextEdit*>();
             ASSERT_TRUE(editor);
             editor->setPlainText("Quantity in units.");
             d.accept();
         },
         "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!window) return;
            seen = true;
            c.person(*window);
            if (window->isVisible()) window->close();  // never left waiting
        });
        const CallOutcome outcome = engine().execute(library::kExtInt, c.call);
        EXPECT_TRUE(seen);
        // Closing a window is an answer, not an error, so this holds for the cancelled picker too.
        EXPECT_EQ(outcome.zarnError, 0);
        EXPECT_EQ(outcome.returnValue, c.returnValue);
        if (!c.returned.isEmpty()) {
            EXPECT_TRUE(outcome.returnCall.contains(c.returned)) << outcome.returnCall.toStdString();
        }
    }
    // The saved text is looked up in the table itself. Its key joins three of the call's
    // arguments: dem, 1100m0001 and tcdem001.qty.
    EXPECT_EQ(state()
                  .store.selectValue("SELECT txta FROM qxlmd150 WHERE rkey = 'dem1100m0001tcdem001.qty'")
                  ->toString(),
              "Quantity in units.");
}
