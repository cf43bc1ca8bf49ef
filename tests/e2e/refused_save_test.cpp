// A save that the database refuses (another program holds its write lock, its file is read-only to
// the server's user, its disk is full), the cause mended, and the form saved again in the same run: the
// real main window against the real server process. The design tables must then hold, row for row,
// what the same change stores when no save was refused, for each kind of change a person makes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "e2e/program_run.h"
#include "editor/DesignTreeModel.h"
#include "editor/demo_fixture.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Save.h"
#include "editor/frm_TableFields.h"
#include "editor/properties_key.h"
#include "engine/CreateDemo.h"
#include "engine/Store.h"
#include "platform/ProcessAutomation.h"
#include "platform/ProgramExit.h"
#include "properties/PropertiesDialog.h"
#include "properties/PropertyControlIds.h"
#include "server/mod_ZarnInterface.h"
#include "support/DatabaseFiles.h"
#include "support/FakePlatform.h"
#include "support/PlatformTesting.h"
#include "support/RealConditions.h"

namespace {

const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
const QString kServerClass = "Software\\Classes\\Zarn.Application";

// What refuses the save, and how the person mends it.
enum class Cause { None, Lock, ReadOnlyFile, FullDisk };

// Each cause's name, and what the refusal's box says of it; in the order of Cause.
struct CauseTexts {
    const char* name;
    const char* refusal;
};
constexpr CauseTexts kCauseTexts[] = {
    {"no refusal", ""},
    {"another program's lock",
     "another program held the server's database locked for longer than the server waits"},
    {"a read-only file", "the server's database file is read-only"},
    {"a full disk", "the disk of the server's database is full"},
};

const char* nameOf(Cause cause) {
    return kCauseTexts[int(cause)].name;
}
QString refusalOf(Cause cause) {
    return QString::fromLatin1(kCauseTexts[int(cause)].refusal);
}

using testsupport::DemoInAFolder;

// Everything of the demo form that a save stores: its design tables, its stamp unless left out and the
// documentation texts of its fields, one text per row, read on a connection of the test's own once the
// server ended.
QStringList storedForm(const QString& path, bool withStamp = true) {
    QStringList rows = e2e::storedDesign(path);
    if (withStamp)
        rows << e2e::labelledRows(
            path,
            "zzstm001: ", "SELECT * FROM zzstm001 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'");
    return rows +
           e2e::labelledRows(path, "qxlmd150: ",
                             "SELECT rkey, txta FROM qxlmd150 WHERE rkey LIKE 'dem1100m0001%' ORDER BY 1");
}

// The rows that only one of two lists holds, for a failure's message.
QString differenceOf(const QStringList& stored, const QStringList& expected) {
    QStringList lines;
    for (const QString& row : stored)
        if (!expected.contains(row)) lines << "stored, not expected: " + row;
    for (const QString& row : expected)
        if (!stored.contains(row)) lines << "expected, not stored: " + row;
    return lines.join('\n');
}

class RefusedSave;

// How the save is made that the cause refuses, and the one once it is mended.
enum class Saved {
    ByCtrlS,           // both by Ctrl+S
    ByTheExit,         // refused by Ctrl+S; once mended, by File > Exit's Yes
    ByAnUnattendedRun  // refused by the unattended run's own save at its start; once mended, by Ctrl+S
};

// The box in which a save names the order numbers it hands out afresh.
const QString kSavesBox = "gives fields other order numbers than any box has named";

// One kind of change, made as a person makes it, or, for an unattended run, found by its start in a
// design that the alignment changes.
struct Change {
    const char* name;
    std::function<void(RefusedSave&)> make;
    Saved saved = Saved::ByCtrlS;
    const char* beforeTheStart = nullptr;  // SQL on the database before the editor starts
    // Made after the refused save, before the cause is mended; without a refusal, after the change.
    std::function<void(RefusedSave&)> afterTheRefusal = nullptr;
    // The save after the change hands out every order number afresh (the fields below it moved), and
    // its box names them before it stores: the refused save, or the one save without a refusal.
    bool renumbersAfresh = false;
    // Where afterTheRefusal follows: the one save after both edits, without a refusal, hands out numbers
    // afresh. After a refusal, the refused save's box has named what the save after the mend writes.
    bool renumbersAfreshAfterBoth = false;
};
void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

class RefusedSave : public DemoWindowTest, public ::testing::WithParamInterface<Change> {
  public:
    DesignNode nodeOf(const QString& text) const {
        for (const DesignNode node : window->tree().nodesInDisplayOrder())
            if (window->tree().text(node).contains(text)) return node;
        ADD_FAILURE() << "no node " << text.toStdString();
        return {};
    }
    void select(const QString& text) { clickNode(nodeOf(text)); }
    // The table field added beside the selected node from the picker that Insert > One Table Field
    // opens, and the picker closed.
    void addTableField(const QString& entry) {
        press(Qt::Key_F9, Qt::ControlModifier);
        frm_TableFields* picker = gTableFields();
        ASSERT_TRUE(picker && picker->isVisible());
        DesignNode node;
        for (const DesignNode n : picker->tree().nodesInDisplayOrder())
            if (picker->tree().text(n).startsWith(entry + " - ")) node = n;
        ASSERT_TRUE(node) << entry.toStdString();
        picker->tree().ensureVisible(node);
        QApplication::processEvents();
        const auto* model = qobject_cast<const DesignTreeModel*>(picker->tvwFields()->model());
        const QRect line = picker->tvwFields()->visualRect(model->indexOf(node));
        ASSERT_TRUE(line.isValid());
        QTest::mouseClick(picker->tvwFields()->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseClick(picker->cmdApply(), Qt::LeftButton);
        QTest::mouseClick(picker->cmdCancel(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_FALSE(picker->isVisible());
    }
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->tvwGroups(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // The field's property window on a page, a change made there by typing, and OK.
    void inProperties(const QString& field, int page, const std::function<void(PropertiesDialog*)>& type) {
        select(field);
        PropertiesDialog* dialog = pressPropertiesKey(*window, window->tree().key(window->tree().selected()));
        ASSERT_TRUE(dialog);
        QTest::mouseClick(dialog->tabBar(), Qt::LeftButton, {}, dialog->tabBar()->tabRect(page - 1).center());
        type(dialog);
        click(dialog, ctl::cmdOk);
        EXPECT_FALSE(dialog->isVisible());
        QApplication::processEvents();
    }
    template <class W = QWidget>
    static W* widget(PropertiesDialog* dialog, const props::ControlId& name) {
        return dialog->findChild<W*>(name);
    }
    static void click(PropertiesDialog* dialog, const props::ControlId& name) {
        QWidget* w = widget(dialog, name);
        ASSERT_TRUE(w) << name.name().toStdString();
        const QPoint where = qobject_cast<QCheckBox*>(w) ? QPoint(6, w->height() / 2) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, {}, where);
    }
    static void typeInto(PropertiesDialog* dialog, const props::ControlId& name, const QString& text) {
        click(dialog, name);
        QTest::keyClick(widget(dialog, name), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(widget(dialog, name), text);
    }
    fake::ScriptedDialogs& boxes() { return dialogs(); }
    using DemoWindowTest::clickNode;
    using DemoWindowTest::window;
    QString made;  // the key of a node that a change made, for the edit after it

  protected:
    // The demo form opened in a new main window, against a new server process on the database, run as
    // nobody when asked.
    void open(const QString& path, bool serverAsNobody, const QString& commandLine) {
        close();
        gGLOB_ResetCoreState();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gCVR_ResetSaveState();
        platform::install(std::make_unique<platform::ProcessAutomationFactory>());
        machine().setValue(kServerClass, "TestMode", platform::SettingValue::fromNumber(1));
        // As nobody, with a temporary folder of nobody's own: env sets it, setpriv drops to nobody.
        QStringList launch;
        if (serverAsNobody) {
            launch << "TMPDIR=" + nobodysTemporary_->path() << setpriv_ << "--reuid=65534"
                   << "--regid=65534"
                   << "--clear-groups" << nobodysServer_ << "--db" << path;
        }
        machine().setValue(kServerClass, "Program",
                           platform::SettingValue::fromText(serverAsNobody ? env_ : QString()));
        for (int i = 0; i < launch.size(); ++i)
            machine().setValue(kServerClass, QString("Argument%1").arg(i + 1),
                               platform::SettingValue::fromText(launch[i]));
        database_.emplace("CALVORO_DEVSERVER_DB", path.toUtf8());
        window = std::make_unique<frm_Calvoro>();
        ended_ = start(commandLine);
        if (ended_) return;
        window->show();
        QApplication::setActiveWindow(window.get());
        window->tvwGroups()->setFocus();
        QApplication::processEvents();
    }
    // The window closed and its server ended, as at the end of a run.
    void close() {
        QApplication::processEvents();
        gCVR_ResetTableFields();
        window.reset();
        gCVR_ResetSaveState();
        gZINT_ResetState();
        database_.reset();
    }
    void save() { press(Qt::Key_S, Qt::ControlModifier); }

    // Whether a server can be run as nobody here; why not, when it cannot.
    QString canRunTheServerAsNobody() {
        if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty()) return why;
        setpriv_ = QStandardPaths::findExecutable("setpriv");
        env_ = QStandardPaths::findExecutable("env");
        if (setpriv_.isEmpty() || env_.isEmpty()) return "no setpriv and env to start the server as nobody";
        if (const QString why = nobodysTemporary_.emplace().failure(); !why.isEmpty()) return why;
        QString why;
        nobodysServer_ =
            testsupport::programForNobody(e2e::binDir() + "/calvoro-devserver", programRoom_, why);
        return nobodysServer_.isEmpty() ? why : QString();
    }

    // The change made and saved; with a cause, the save is refused first, the cause mended and the form
    // saved again in the same run. What the database holds of the form at the end.
    QStringList changedAndSaved(const Change& change, Cause cause) {
        DemoInAFolder room(cause == Cause::FullDisk       ? DemoInAFolder::OnASmallDisk
                           : cause == Cause::ReadOnlyFile ? DemoInAFolder::ForNobody
                                                          : DemoInAFolder::Plain);
        if (!room.skipped.isEmpty()) {
            skipped_ << QString("%1: %2").arg(nameOf(cause), room.skipped);
            return {};
        }
        if (change.beforeTheStart) devserver::Store(room.path).execScript(change.beforeTheStart);
        const bool asNobody = cause == Cause::ReadOnlyFile;
        if (asNobody) {
            EXPECT_TRUE(testsupport::giveToNobody(room.folder));
            testsupport::setMode(room.path, 0444);
        }
        std::unique_ptr<devserver::Store> locker;  // another program's connection
        const auto refuse = [&] {
            if (cause == Cause::Lock) {
                locker = std::make_unique<devserver::Store>(room.path);
                locker->beginWrite();
            }
            if (cause == Cause::FullDisk) {
                EXPECT_TRUE(room.disk().fill());
            }
            dialogs().expectBoxContaining(refusalOf(cause), platform::Ok);
        };
        const bool unattended = change.saved == Saved::ByAnUnattendedRun;
        if (unattended && cause != Cause::None) refuse();
        open(room.path, asNobody, unattended ? kDemoLine.left(47) + 'a' + kDemoLine.mid(48) : kDemoLine);
        if (ended_) {
            EXPECT_TRUE(unattended && cause == Cause::None && *ended_ == 0)
                << "the start ended the program with " << *ended_;
            close();
            return storedForm(room.path, withStamp_);
        }
        if (!unattended) {
            change.make(*this);
            dialogs().verifyAllShown();
            if (cause != Cause::None) {
                if (change.renumbersAfresh) dialogs().expectBoxContaining(kSavesBox, platform::Ok);
                refuse();
                save();
            }
        }
        if (cause != Cause::None) {
            dialogs().verifyAllShown();
            EXPECT_TRUE(gbModified) << "the refused save left the changes to save";
            locker.reset();
            if (cause == Cause::FullDisk) room.disk().makeRoom();
            if (cause == Cause::ReadOnlyFile) testsupport::setMode(room.path, 0644);
        }
        if (change.afterTheRefusal) {
            change.afterTheRefusal(*this);
            dialogs().verifyAllShown();
        }
        const auto shownBefore = dialogs().shown.size();
        const bool byTheExit = change.saved == Saved::ByTheExit;
        // What a refused save's box named is not named again.
        const bool tells = cause == Cause::None && (change.afterTheRefusal ? change.renumbersAfreshAfterBoth
                                                                           : change.renumbersAfresh);
        if (byTheExit) {
            dialogs().expectBoxContaining("Save the changes?", platform::Yes);
            if (tells) dialogs().expectBoxContaining(kSavesBox, platform::Ok);
            window->item("mnuFExit")->trigger();
            dialogs().verifyAllShown();
            EXPECT_EQ(goZarnObject, nullptr) << "the exit ended the run";
        } else {
            if (tells) dialogs().expectBoxContaining(kSavesBox, platform::Ok);
            save();
            dialogs().verifyAllShown();
        }
        EXPECT_EQ(dialogs().shown.size(), shownBefore + (byTheExit ? 1 : 0) + (tells ? 1 : 0))
            << dialogs().shown.last().prompt.toStdString();
        EXPECT_FALSE(gbModified) << "the save once mended stored the changes";
        close();
        return storedForm(room.path, withStamp_);
    }

    // For each cause: the change made, its save refused and, once mended, saved again stores the
    // reference, what the change stores when no save is refused.
    void expectEachCauseStores(const Change& change, const QStringList& reference,
                               std::initializer_list<Cause> causes) {
        const QString nobody = canRunTheServerAsNobody();
        for (const Cause cause : causes) {
            SCOPED_TRACE(nameOf(cause));
            if (cause == Cause::ReadOnlyFile && !nobody.isEmpty()) {
                skipped_ << QString("%1: %2").arg(nameOf(cause), nobody);
                continue;
            }
            const QStringList stored = changedAndSaved(change, cause);
            if (stored.isEmpty()) continue;
            EXPECT_TRUE(stored == reference) << differenceOf(stored, reference).toStdString();
        }
        if (!skipped_.isEmpty()) std::printf("skipped %s\n", qUtf8Printable(skipped_.join("; ")));
    }

    QStringList skipped_;
    bool withStamp_ = true;  // the form's stamp is compared too

  private:
    std::optional<int> ended_;  // the exit status of a start that ended the program
    std::optional<platformtest::ScopedEnv> database_;
    QTemporaryDir programRoom_;
    QString setpriv_;
    QString env_;
    std::optional<testsupport::FolderForNobody> nobodysTemporary_;
    QString nobodysServer_;
};

TEST_P(RefusedSave, TheSaveAfterTheMendStoresWhatASaveNeverRefusedStores) {
    const Change& change = GetParam();
    QStringList untouched;
    {
        const DemoInAFolder room;
        if (change.beforeTheStart) devserver::Store(room.path).execScript(change.beforeTheStart);
        untouched = storedForm(room.path);
    }
    const QStringList reference = changedAndSaved(change, Cause::None);
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(reference == untouched) << "the change stores nothing";

    expectEachCauseStores(change, reference, {Cause::Lock, Cause::ReadOnlyFile, Cause::FullDisk});
}

// The field's node selected, and a key pressed on the tree, each box it brings answered Yes.
std::function<void(RefusedSave&)> onField(const char* field, int key, Qt::KeyboardModifiers modifiers = {},
                                          const QStringList& yes = {}) {
    return [=](RefusedSave& t) {
        t.select(field);
        for (const QString& box : yes) t.boxes().expectBoxContaining(box, platform::Yes);
        t.press(key, modifiers);
    };
}

// The property window's default of a field that has no table-field default yet.
void newDefaultValue(RefusedSave& t) {
    t.inProperties("tcdem001.dsca", 1, [](PropertiesDialog* dialog) {
        RefusedSave::click(dialog, ctl::chkDefault);
        RefusedSave::typeInto(dialog, ctl::txtDefaultValue, "Ten");
    });
}

void newInputReference(RefusedSave& t) {
    t.inProperties("tcdem001.prio", 5, [](PropertiesDialog* dialog) {
        RefusedSave::typeInto(dialog, ctl::txtInpRefExpr, "tcdem001.item");
    });
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RefusedSave,
    ::testing::Values(
        Change{"ANewDefaultValue", newDefaultValue},
        Change{"ANewDefaultValueSavedByTheExit", newDefaultValue, Saved::ByTheExit},
        Change{"AnInputReference", newInputReference},
        Change{"ANewGroup", onField("tcdem001.zone", Qt::Key_F6, Qt::ControlModifier)},
        Change{"ANewField", onField("tcdem001.dsca", Qt::Key_F7, Qt::ControlModifier)},
        Change{"AFieldDeleted", onField("tcdem001.zone", Qt::Key_Delete, {}, {"Delete"})},
        Change{"AFieldMoved", onField("tcdem001.dsca", Qt::Key_Down, Qt::AltModifier)},
        // The field's form command goes with it.
        Change{"AFormCommandDeleted",
               onField("tcdem001.grp", Qt::Key_Delete, {}, {"Delete", "find.item.group"})},
        // The documentation text of its name is deleted with the field.
        Change{"ADocumentedFieldDeleted",
               onField("tcdem001.item", Qt::Key_Delete, {}, {"Delete", "copy.item"}), Saved::ByCtrlS, nullptr,
               nullptr, true},
        // A field that the alignment puts back: the unattended run's save at its start stores it.
        Change{
            "AFieldPutBackByAnUnattendedRun", [](RefusedSave&) {}, Saved::ByAnUnattendedRun,
            "UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Edits made between a refused save and the save once the cause is mended: that save stores, row for
// row, what the same edits store when no save is refused, whatever the refused one numbered, linked or
// marked (a form command's link follows its own field).
class EditedAfterARefusal : public RefusedSave {};

TEST_P(EditedAfterARefusal, TheSaveAfterTheMendStoresWhatTheSameEditsStoreWithoutARefusal) {
    // Edits that cancel out store nothing of the design, but a save after a refusal stores what the
    // person was told is still unsaved, and a store moves the form's stamp on, even with nothing else.
    withStamp_ = false;
    const Change& change = GetParam();
    const QStringList reference = changedAndSaved(change, Cause::None);
    ASSERT_FALSE(HasFailure());
    expectEachCauseStores(change, reference, {Cause::Lock, Cause::ReadOnlyFile});
}

// The table field added beside a field of the form.
std::function<void(RefusedSave&)> tableFieldBeside(const char* field, const char* entry) {
    return [=](RefusedSave& t) {
        t.select(field);
        t.addTableField(entry);
    };
}

// The group made beside a field by Ctrl+F6, then deleted with the key on its node.
void newGroup(RefusedSave& t) {
    t.select("tcdem001.zone");
    t.press(Qt::Key_F6, Qt::ControlModifier);
    t.made = t.window->tree().key(t.window->tree().selected());
}
void madeGroupDeleted(RefusedSave& t) {
    t.clickNode(t.window->tree().find(t.made));
    t.boxes().expectBoxContaining("Delete", platform::Yes);
    t.press(Qt::Key_Delete);
}

void defaultTicked(RefusedSave& t) {
    t.inProperties("tcdem001.dsca", 1, [](PropertiesDialog* dialog) {
        RefusedSave::click(dialog, ctl::chkDefault);
        RefusedSave::typeInto(dialog, ctl::txtDefaultValue, "Ten");
    });
}
void defaultUnticked(RefusedSave& t) {
    t.inProperties("tcdem001.dsca", 1,
                   [](PropertiesDialog* dialog) { RefusedSave::click(dialog, ctl::chkDefault); });
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedAfterARefusal,
    ::testing::Values(
        // The form command of tcdem001.grp stays tied to its own field, whose number the refused save
        // had moved on to make room for the new one.
        Change{"AFieldInsertedThenDeleted", tableFieldBeside("tcdem001.item", "tcdem001.perc"),
               Saved::ByCtrlS, nullptr, onField("tcdem001.perc", Qt::Key_Delete, {}, {"Delete"}), true},
        Change{"AFieldInsertedThenAnotherMoved", tableFieldBeside("tcdem001.item", "tcdem001.perc"),
               Saved::ByCtrlS, nullptr, onField("tcdem001.dsca", Qt::Key_Down, Qt::AltModifier), true, true},
        Change{"AFieldDeletedThenOneInserted", onField("tcdem001.stat", Qt::Key_Delete, {}, {"Delete"}),
               Saved::ByCtrlS, nullptr, tableFieldBeside("tcdem001.item", "tcdem001.perc"), true},
        // The order numbers as the form keeps them: a save never refused stores nothing of them.
        Change{"AFieldMovedAndMovedBack", onField("tcdem001.item", Qt::Key_Down, Qt::AltModifier),
               Saved::ByCtrlS, nullptr, onField("tcdem001.item", Qt::Key_Up, Qt::AltModifier)},
        Change{"AGroupInsertedThenDeleted", newGroup, Saved::ByCtrlS, nullptr, madeGroupDeleted},
        Change{"ADefaultTickedThenUnticked", defaultTicked, Saved::ByCtrlS, nullptr, defaultUnticked}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+S on the demo form with the server run as nobody on a database file that root owns, mode 0644, as
// a person meets it: one box, which says in the user's words what became of the form, why and what to
// do. With nothing changed the save only dumps the form, which the server cannot write either; with a
// change the store is refused, and no dump is asked for.
class RefusedDump : public RefusedSave {};

TEST_F(RefusedDump, ASaveTheServerCannotWriteShowsOneBoxThatSaysWhatBecameOfTheForm) {
    struct Case {
        const char* what;
        std::function<void(RefusedSave&)> change;
        const char* says;  // "%db" is the database
    };
    const QList<Case> cases = {
        {"nothing changed", nullptr,
         "The form could not be dumped. The server's database file is read-only: %db (error 9012).\r\nMake "
         "the file writable, then save again."},
        {"a field moved", onField("tcdem001.dsca", Qt::Key_Down, Qt::AltModifier),
         "Form tcdem1100m0001 was not saved: the server's database file is read-only: %db.\r\nNothing was "
         "stored, and your changes are still in this window. Make the file writable, then save again."},
    };
    if (const QString why = canRunTheServerAsNobody(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is nobody's, so that the server may keep its own files beside the database.
        DemoInAFolder room(DemoInAFolder::ForNobody);
        if (!room.skipped.isEmpty()) GTEST_SKIP() << room.skipped.toStdString();
        testsupport::setMode(room.path, 0644);
        ASSERT_EQ(QFileInfo(room.path).ownerId(), 0u);
        open(room.path, true, kDemoLine);
        if (c.change) {
            c.change(*this);
            dialogs().verifyAllShown();
        }
        if (!c.change) {
            ASSERT_FALSE(gbModified) << "the save only dumps";
        }
        const auto shownBefore = dialogs().shown.size();
        dialogs().expectBox(QString(c.says).replace("%db", room.path),
                            platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, "Calvoro",
                            platform::Ok);
        save();
        dialogs().verifyAllShown();
        EXPECT_EQ(dialogs().shown.size(), shownBefore + 1) << "one box, not one more";
        EXPECT_EQ(gbModified, bool(c.change)) << "a refused store leaves the changes to save";
        close();
    }
}

}  // namespace
