// A call whose answer goes into the design that fails after the load, failed by the real stand-in
// server process: the picker's Add of tcdem001.perc asks for its domain tcperc, which no field of the
// demo form has, and for the length of its format ZZ9. The save asks again for what the failed call left
// unread: once the server answers, it stores what the same edit stores when nothing fails; while the
// call keeps failing, the save stores nothing, says so in one box and keeps the edit for the next save.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro_TableFields.h"
#include "editor/frm_TableFields.h"
#include "editor/properties_key.h"
#include "editor/server_process_fixture.h"
#include "engine/ControlLibrary.h"
#include "engine/Journal.h"
#include "properties/PropertyControlIds.h"
#include "server/mod_Calvoro_Lookups.h"
#include "support/DesignInMemory.h"

namespace {

using devserver::FaultKind;

struct FailedRead {
    const char* name;
    const char* field;  // the table field of tcdem001 that the picker adds
    QString function;
    bool keepsFailing;  // every call of function fails until the server answers again; else only the first
    int boxesAtTheAdd;  // the failed calls of the Add, each told in the call's own box: an Add asks once
};
void PrintTo(const FailedRead& r, std::ostream* os) {
    *os << r.name;
}

const FailedRead kFailedReads[] = {
    {"DomainOnce", "perc", "get.domains", false, 1},
    {"DomainUntilTheServerAnswers", "perc", "get.domains", true, 1},
    {"FormatLengthOnce", "perc", "zarn.format", false, 1},
    {"FormatLengthUntilTheServerAnswers", "perc", "zarn.format", true, 1},
    // The control of an enumeration field, a check box, comes from the domain's record and its yes
    // value from the constants: a field added while either stood unread takes them at the save.
    {"CheckBoxDomainUntilTheServerAnswers", "flag", "get.domains", true, 1},
    {"CheckBoxConstantsOnce", "flag", "get.enum.set", false, 1},
    {"CheckBoxConstantsUntilTheServerAnswers", "flag", "get.enum.set", true, 1},
};

// A check-box enumeration domain that no field of the demo form has (every enumeration domain of the
// demo dictionary has one), its constants, of which the second means yes, and a table field of it.
void addCheckBoxTableField(const TestDatabase& database) {
    database.exec(
        "INSERT INTO qxlmd400 (cpac, cdom, vers, rele, cust, \"desc\", leng, lene, difo, digb, diga, dtyp, "
        "chkb, difl, segm, yesv) VALUES ('tc', 'flag', '7.0', 'b', 'dev', 'Flag', 3, 3, '', 0, 0, 7, 1, 0, "
        "2, "
        "2)");
    database.exec(
        "INSERT INTO qxlmd401 (cpac, cdom, cnst, ctnm) VALUES ('tc', 'flag', 1, 'off'), "
        "('tc', 'flag', 2, 'on')");
    database.exec(
        "INSERT INTO qxlmd402 (clan, cpac, cdom, cnst, edes) VALUES ('2', 'tc', 'flag', 1, 'Off'), "
        "('2', 'tc', 'flag', 2, 'On')");
    database.exec(
        "INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, comb, pacd, cdom, repf, dept, "
        "mand, iniv, acti, rfpa, rfmo, rffn, rffd, refm, rfin, rfup, rfde, rfmc, rfmp, clab) VALUES ('tc', "
        "'dem', '001', '7.0', 'b', 'dev', 'flag', 24, 2, 'tc', 'flag', 2, 0, 2, '', 1, '', '', '', '', '', "
        "2, "
        "'', '', '', '', 'tcdem001.flag')");
}

class FailedReadWindow : public ServerProcessWindowTest {
  protected:
    void TearDown() override {
        closeWindow();
        ServerProcessWindowTest::TearDown();
    }
    // The editor on the demo form of a database, with a server process of its own.
    void openOn(const TestDatabase& database) {
        closeWindow();
        const platformtest::ScopedEnv env("CALVORO_DEVSERVER_DB", database.path().toUtf8());
        window = std::make_unique<frm_Calvoro>();
        startForEditing(kDemoLine, true);
    }
    void closeWindow() {
        if (gTableFields()) gTableFields()->hide();
        window.reset();
        gCVR_ResetTableFields();
        gCVR_ResetSaveState();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
    }
    // The picker's Add of a table field of tcdem001 under the form's first group, by the keys and clicks a
    // person uses.
    void addField(const QString& name = "perc") {
        QTest::keyClick(window->tvwGroups(), Qt::Key_F9, Qt::ControlModifier);
        QApplication::processEvents();
        frm_TableFields* picker = gTableFields();
        ASSERT_TRUE(picker && picker->isVisible());
        DesignNode group;
        for (const DesignNode n : window->tree().nodesInDisplayOrder())
            if (window->tree().key(n) != "g_0" && gCALV_bIsGroupKey(window->tree().key(n))) {
                group = n;
                break;
            }
        clickNode(group);
        DesignNode entry;
        for (const DesignNode n : picker->tree().nodesInDisplayOrder())
            if (picker->tree().text(n).startsWith("tcdem001." + name + " - ")) entry = n;
        ASSERT_TRUE(entry);
        picker->tree().setSelected(entry);
        QTest::mouseClick(picker->cmdApply(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(gbModified);
    }
    void save() {
        QApplication::setActiveWindow(window.get());
        window->tvwGroups()->setFocus();
        QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
    }
    static QList<QStringList> stored(const TestDatabase& database) {
        QList<QStringList> rows;
        for (const char* table : {"qxlmd315", "qxlmd301", "qxlmd308", "qxlmd302", "qxlmd316"})
            rows += database.rows(QString("SELECT '%1', * FROM %1 WHERE cpac = 'tc' AND cmod = 'dem' AND "
                                          "cfrm = '1100m0001' ORDER BY 2, 3, 4, 5, 6, 7, 8, 9")
                                      .arg(table));
        return rows;
    }
};

class FailedReadSave : public FailedReadWindow, public testing::WithParamInterface<FailedRead> {};

// The same Add on two copies of the demo database: the second fails the read (at the Add, or until the
// server answers again) and must end with the same rows as the first.
TEST_P(FailedReadSave, TheSaveAsksAgainAndStoresWhatTheEditWithoutAFaultStores) {
    const FailedRead& r = GetParam();
    const TestDatabase faulty;
    if (QLatin1String(r.field) == "flag")
        for (const TestDatabase* database : std::initializer_list<const TestDatabase*>{&db, &faulty})
            addCheckBoxTableField(*database);

    openOn(db);
    addField(r.field);
    save();
    ASSERT_FALSE(gbModified) << "the save without a fault stored";
    const QList<QStringList> withoutAFault = stored(db);
    dialogs().verifyAllShown();
    dialogs().shown.clear();

    const QList<QStringList> before = stored(faulty);
    ASSERT_NE(before, withoutAFault) << "the Add stores rows of its own";
    openOn(faulty);
    for (int n = 1; n <= (r.keepsFailing ? 8 : 1); ++n)
        control(devserver::control::addFault(r.function, n, FaultKind::Error, "7"));
    for (int n = 0; n < r.boxesAtTheAdd; ++n) dialogs().expectBoxContaining(r.function, platform::Ok);
    addField(r.field);
    dialogs().verifyAllShown();
    ASSERT_TRUE(gCALV_DesignReadFailure()) << "the fault fell at the Add";

    if (r.keepsFailing) {
        const QStringList memory = testsupport::designInMemory();
        // The call's own box, and the save's.
        dialogs().expectBoxContaining(r.function, platform::Ok);
        dialogs().expectBox("The form tcdem1100m0001 is not saved: the server failed " + r.function +
                                " (server error 7), a call whose answer goes into the design.\r\nNothing "
                                "was stored. Your changes are kept in the editor: save again once the server "
                                "answers that call.",
                            platform::BoxStyle::Critical, "Calvoro", platform::Ok);
        save();
        dialogs().verifyAllShown();
        EXPECT_EQ(stored(faulty), before) << "nothing was stored";
        EXPECT_EQ(testsupport::designInMemory(), memory) << "the editor's memory is as before the save";
        EXPECT_TRUE(gbModified);
        EXPECT_TRUE(gCALV_DesignReadFailure()) << "the next save asks again";
        control(devserver::control::clearFaults());
    }

    save();
    dialogs().verifyAllShown();
    EXPECT_FALSE(gbModified);
    EXPECT_FALSE(gCALV_DesignReadFailure());
    EXPECT_EQ(stored(faulty), withoutAFault);
}

INSTANTIATE_TEST_SUITE_P(AfterTheLoad, FailedReadSave, testing::ValuesIn(kFailedReads),
                         [](const testing::TestParamInfo<FailedRead>& info) { return info.param.name; });

}  // namespace

namespace {

// File > Exit asks again before it places the fields. When the call fails there, the save that Yes
// chains stores nothing, even though the server would answer it now, and the editor stays open with the
// edit; the next Exit asks again and stores what the edit without a fault stores.
TEST_F(FailedReadWindow, TheExitsSaveStoresNothingWhileTheCallFailsAndTheEditOnceItAnswers) {
    openOn(db);
    addField();
    save();
    const QList<QStringList> withoutAFault = stored(db);
    dialogs().verifyAllShown();

    const TestDatabase faulty;
    const QList<QStringList> before = stored(faulty);
    openOn(faulty);
    // The call of the Add and the one the Exit makes first fail; the server answers the next.
    for (int n = 1; n <= 2; ++n)
        control(devserver::control::addFault("get.domains", n, FaultKind::Error, "7"));
    dialogs().expectBoxContaining("get.domains", platform::Ok);
    addField();
    dialogs().verifyAllShown();

    const QString question = "The form has been changed. Save the changes?";
    dialogs()
        .expectBoxContaining("get.domains", platform::Ok)
        .expectBox(question, 51, "Calvoro", platform::Yes)
        .expectBoxContaining("Nothing was stored. Your changes are kept in the editor", platform::Ok);
    window->item("mnuFExit")->trigger();
    QApplication::processEvents();
    dialogs().verifyAllShown();
    ASSERT_NE(goZarnObject, nullptr) << "the editor stays open";
    EXPECT_TRUE(gbModified);
    EXPECT_EQ(stored(faulty), before);

    // The save that Yes chained would have asked again and been answered, but the fields were placed
    // without what the read gives: it stored nothing, and this Exit asks before it places them.
    dialogs().expectBox(question, 51, "Calvoro", platform::Yes);
    window->item("mnuFExit")->trigger();
    QApplication::processEvents();
    dialogs().verifyAllShown();
    EXPECT_EQ(goZarnObject, nullptr) << "the exit ended the session";
    EXPECT_EQ(stored(faulty), withoutAFault);
}

}  // namespace

namespace {

// The property window reads the domain the Add left unread when it shows the field: the control the user
// chooses there and confirms with OK is the user's, and the save derives no control over it.
TEST_F(FailedReadWindow, AControlChosenInThePropertyWindowOnceTheDomainIsReadIsStored) {
    addCheckBoxTableField(db);
    openOn(db);
    control(devserver::control::addFault("get.domains", 1, FaultKind::Error, "7"));
    dialogs().expectBoxContaining("get.domains", platform::Ok);
    addField("flag");
    dialogs().verifyAllShown();
    const QString key = window->tree().key(window->tree().selected());
    const int32_t index = gCALV_lIndexOfKey(key);
    ASSERT_EQ(gaFields[size_t(index)].lControl, 0) << "the Add had no domain to take the control from";

    PropertiesDialog* dialog = pressPropertiesKey(*window, key);
    ASSERT_NE(dialog, nullptr);
    auto* listbox = dialog->findChild<QAbstractButton*>(ctl::optListbox);
    ASSERT_TRUE(listbox && listbox->isEnabled()) << "the window knows the field's domain now";
    listbox->click();
    dialog->findChild<QAbstractButton*>(ctl::cmdOk)->click();
    QApplication::processEvents();
    ASSERT_FALSE(dialog->isVisible());
    EXPECT_EQ(gaFields[size_t(index)].lControl, 2);

    save();
    dialogs().verifyAllShown();
    EXPECT_FALSE(gbModified);
    EXPECT_EQ(gaFields[size_t(index)].lControl, 2) << "the save derived nothing over the user's choice";
}

}  // namespace

namespace {

// A string domain that no field of the demo form has, and a table field of it: the window offers its
// string controls once it knows the domain.
void addStringTableField(const TestDatabase& database) {
    database.exec(
        "INSERT INTO qxlmd400 (cpac, cdom, vers, rele, cust, \"desc\", leng, lene, difo, digb, diga, dtyp, "
        "chkb, difl, segm, yesv) VALUES ('tc', 'note', '7.0', 'b', 'dev', 'Note', 40, 40, '', 0, 0, 6, 2, 0, "
        "2, 0)");
    database.exec(
        "INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, comb, pacd, cdom, repf, dept, "
        "mand, iniv, acti, rfpa, rfmo, rffn, rffd, refm, rfin, rfup, rfde, rfmc, rfmp, clab) VALUES ('tc', "
        "'dem', '001', '7.0', 'b', 'dev', 'note', 25, 2, 'tc', 'note', 2, 0, 2, '', 1, '', '', '', '', '', "
        "2, "
        "'', '', '', '', 'tcdem001.note')");
}

class PropertyWindowChoices : public FailedReadWindow {
  protected:
    // The property window on the field the picker added, as the user opens it.
    PropertiesDialog* openAddedField() {
        const QString key = window->tree().key(window->tree().selected());
        added = gCALV_lIndexOfKey(key);
        return pressPropertiesKey(*window, key);
    }
    template <class W = QWidget>
    static W* widget(PropertiesDialog* dialog, const props::ControlId& name) {
        return dialog->findChild<W*>(name);
    }
    // The tab of the window's pages: 4 the lengths and the format, 7 the controls.
    static void clickTab(PropertiesDialog* dialog, int tab) {
        QTest::mouseClick(dialog->tabBar(), Qt::LeftButton, {}, dialog->tabBar()->tabRect(tab - 1).center());
    }
    static void click(PropertiesDialog* dialog, const props::ControlId& name) {
        QWidget* w = widget(dialog, name);
        ASSERT_TRUE(w && w->isEnabled() && w->isVisible()) << name.name().toStdString();
        // On the box or the start of the caption, where a person clicks.
        const bool box = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, box ? QPoint(6, w->height() / 2) : w->rect().center());
    }
    // The user replaces the text of a box.
    static void typeInto(PropertiesDialog* dialog, const props::ControlId& name, const QString& text) {
        auto* box = widget<QLineEdit>(dialog, name);
        ASSERT_TRUE(box && box->isEnabled() && box->isVisible()) << name.name().toStdString();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    // The stored row of the added field: display format and its link, maximum display length and its link,
    // maximum input length and its link, length, control.
    QStringList storedRow(const TestDatabase& database) const {
        return database
            .rows(QString(
                      "SELECT f.difo, f.difl, f.maxd, f.mxdl, f.maxi, f.mxil, f.flen, l.ctrl FROM qxlmd301 f "
                      "JOIN qxlmd308 l USING (cpac, cmod, cfrm, clan, vers, rele, cust, sequ) WHERE f.cpac = "
                      "'tc' AND f.cfrm = '1100m0001' AND f.fldn = '%1'")
                      .arg(gaFields[size_t(added)].sFieldName))
            .value(0);
    }
    // OK in the window, then Ctrl+S: the save stores the form whole; the added field's stored row.
    QStringList confirmAndSave(PropertiesDialog* dialog, const TestDatabase& database) {
        click(dialog, ctl::cmdOk);
        QApplication::processEvents();
        EXPECT_FALSE(dialog->isVisible());
        save();
        dialogs().verifyAllShown();
        EXPECT_FALSE(gbModified);
        EXPECT_FALSE(gCALV_DesignReadFailure());
        return storedRow(database);
    }
    int32_t added = 0;
};

// The read of the field's domain fails at the picker's Add only: the window, opening, reads it and offers
// the string controls. The control and both lengths the user sets there are stored, and the save derives
// from the domain only what the user left, as the same edits store without a fault.
TEST_F(PropertyWindowChoices, AControlAndLengthsChosenOnceTheWindowReadTheDomainAreStored) {
    QList<QStringList> rows;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the Add's read fails" : "no fault");
        const TestDatabase database;
        addStringTableField(database);
        openOn(database);
        if (fails) {
            control(devserver::control::addFault("get.domains", 1, FaultKind::Error, "7"));
            dialogs().expectBoxContaining("get.domains", platform::Ok);
        }
        addField("note");
        dialogs().verifyAllShown();
        PropertiesDialog* dialog = openAddedField();
        ASSERT_NE(dialog, nullptr);
        clickTab(dialog, 7);
        click(dialog, ctl::optStrList);
        clickTab(dialog, 4);
        click(dialog, ctl::chkLinkMaxDisplLenToDomain);
        typeInto(dialog, ctl::txtMaxDispLen, "12");
        click(dialog, ctl::chkLinkMaxInpLenToDomain);
        typeInto(dialog, ctl::txtMaxInpLen, "20");
        rows << confirmAndSave(dialog, database);
        // Maximum display length and its link, maximum input length and its link, control.
        EXPECT_EQ(rows.last().mid(2, 4), (QStringList{"12", "2", "20", "2"}));
        EXPECT_EQ(rows.last().value(7), "7");
    }
    EXPECT_EQ(rows[0], rows[1]);
}

// The read fails at the Add and again as the window opens, so the window knows no more of the domain than
// the field's own values, and takes none from it. The display format the user unlinks and sets there
// stays the user's; the rest is taken from the domain once the save's read again is answered: the maximum
// input length is the domain's 3, as without a fault, never a 0 taken from the unread domain.
TEST_F(PropertyWindowChoices, AFormatChosenWhileTheDomainStoodUnreadIsStoredAndTheRestComesFromTheDomain) {
    QList<QStringList> rows;
    for (const int failing : {0, 2}) {
        SCOPED_TRACE(failing);
        const TestDatabase database;
        openOn(database);
        for (int n = 1; n <= failing; ++n) {
            control(devserver::control::addFault("get.domains", n, FaultKind::Error, "7"));
            dialogs().expectBoxContaining("get.domains", platform::Ok);
        }
        addField("perc");
        PropertiesDialog* dialog = openAddedField();
        ASSERT_NE(dialog, nullptr);
        dialogs().verifyAllShown();
        if (failing) {
            EXPECT_EQ(widget<QLineEdit>(dialog, ctl::txtMaxInpLen)->text(), "1") << "a new field's own";
            EXPECT_EQ(gaFields[size_t(added)].iMaxInpLen, 1);
        }
        clickTab(dialog, 4);
        click(dialog, ctl::chkLinkDisplFormatToDomain);
        typeInto(dialog, ctl::txtDisplayFormat, "ZZZZ9");
        rows << confirmAndSave(dialog, database);
    }
    ASSERT_EQ(rows.size(), 2);
    // The format as the user set it, unlinked; the maximum display length linked to it (the format's
    // length); the maximum input length the domain's.
    EXPECT_EQ(rows[0].mid(0, 5), (QStringList{"ZZZZ9", "2", "5", "1", "3"}));
    EXPECT_EQ(rows[1], rows[0]);
}

}  // namespace

namespace {

// The property window on tcdem001.qty, whose display format the user unlinks and sets to ZZZZZZ9 while
// zarn.format fails once. The OK click's leave check of the format box cannot measure the format: the
// call's box tells it, and the window stays open with what was typed, its focus in that box. The box took
// the window's activation, and the next OK clicked on the window while it is not yet active again is the
// user's next decision: it checks the format once more, now answered, and closes the window with the
// format the user typed. No argument set of zarn.format is asked twice in the showing, but for the one
// that failed.
TEST_F(PropertyWindowChoices, AnOkWhoseFormatCheckFailsKeepsTheWindowAndTheNextOkIsCarriedOut) {
    openOn(db);
    QString key;
    for (const DesignNode n : window->tree().nodesInDisplayOrder())
        if (window->tree().text(n).startsWith("tcdem001.qty ")) key = window->tree().key(n);
    ASSERT_FALSE(key.isEmpty());
    const int32_t qty = gCALV_lIndexOfKey(key);
    const QString formatBefore = gaFields[size_t(qty)].sDisplayFormat;
    PropertiesDialog* dialog = pressPropertiesKey(*window, key);
    ASSERT_NE(dialog, nullptr);
    clickTab(dialog, 4);
    click(dialog, ctl::chkLinkDisplFormatToDomain);
    typeInto(dialog, ctl::txtDisplayFormat, "ZZZZZZ9");
    control(devserver::control::resetJournal());
    control(devserver::control::addFault("zarn.format", 1, FaultKind::Error, "7"));

    // A person's click reaches the window first, as the display server sends it.
    QWidget* ok = widget(dialog, ctl::cmdOk);
    const auto clickOk = [&] {
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, ok->mapTo(dialog, ok->rect().center()));
        QApplication::processEvents();
    };
    dialogs().expectBoxContaining("zarn.format(2,\"ZZZZZZ9\",0,0)", platform::Ok);
    clickOk();
    QApplication::processEvents();
    dialogs().verifyAllShown();
    ASSERT_TRUE(dialog->isVisible()) << "the failed check keeps the window";
    auto* format = widget<QLineEdit>(dialog, ctl::txtDisplayFormat);
    EXPECT_EQ(format->text(), "ZZZZZZ9");
    EXPECT_EQ(QApplication::focusWidget(), format);
    EXPECT_EQ(gaFields[size_t(qty)].sDisplayFormat, formatBefore) << "nothing was applied";

    // The box has left the main window active, as a window manager may.
    QApplication::setActiveWindow(window.get());
    ASSERT_FALSE(dialog->isActiveWindow());
    clickOk();
    dialogs().verifyAllShown();
    EXPECT_FALSE(dialog->isVisible()) << "one click of OK is carried out";
    EXPECT_EQ(gaFields[size_t(qty)].sDisplayFormat.trimmed(), "ZZZZZZ9");
    EXPECT_FALSE(gaFields[size_t(qty)].bLinkDisplFormatToDomain);
    EXPECT_EQ(gaFields[size_t(qty)].iMaxDispLen, 7) << "the length the server gave the format";

    goZarnObject->execute(devserver::library::kControl, devserver::control::readJournal());
    QStringList asked;
    for (const auto& e :
         devserver::Journal::fromText(goZarnObject->returnValue()).value_or(QList<devserver::JournalEntry>{}))
        if (e.callText.startsWith("zarn.format(")) asked << e.callText;
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first(), "zarn.format(2,\"ZZZZZZ9\",0,0)");
    EXPECT_EQ(asked.count(asked.first()), 2) << asked.join('\n').toStdString();
    for (const QString& call : asked) {
        if (call == asked.first()) continue;
        EXPECT_EQ(asked.count(call), 1) << call.toStdString();
    }
}

}  // namespace

namespace {

// tcdem001.qty shows its domain's display format ZZZZZ9, linked, and a maximum display length linked to the
// format: 6. The user unlinks the format, types ZZZZZZZ9 and leaves the box with Tab for the data alignment
// list, OKs the window and saves with Ctrl+S. Without a fault the format's check measures it, and the linked
// length takes its 8. Here zarn.format fails at that check and at the OK's field length: the check keeps
// what was typed, the leave of the list keeps the skip-once flag of the failed check, so the OK checks the
// format no more, and the window saves the field with the length box as it showed. The save asks the server
// again for the format's length, and stores what the same edits store without a fault. A field shown again
// and saved there while the server still fails keeps the length to be asked by the save, and so does a save
// that the failing server refuses.
struct UnmeasuredFormat {
    const char* name;
    bool showsAgain;         // the field is shown and saved in the window once more while the server fails
    bool savesWhileFailing;  // a save while the server fails stores nothing, before the one that stores
};
void PrintTo(const UnmeasuredFormat& u, std::ostream* os) {
    *os << u.name;
}

class FormatNotMeasured : public PropertyWindowChoices, public testing::WithParamInterface<UnmeasuredFormat> {
  protected:
    // tcdem001.qty's row as stored: display format and its link, maximum display length and its link,
    // maximum input length and its link, length.
    static QStringList qtyRow(const TestDatabase& database) {
        return database
            .rows(
                "SELECT difo, difl, maxd, mxdl, maxi, mxil, flen FROM qxlmd301 WHERE cpac = 'tc' AND cfrm = "
                "'1100m0001' AND fldn = 'tcdem001.qty'")
            .value(0);
    }
    QString qtyKey() {
        for (const DesignNode n : window->tree().nodesInDisplayOrder())
            if (window->tree().text(n).startsWith("tcdem001.qty ")) return window->tree().key(n);
        return {};
    }
    static QString text(PropertiesDialog* dialog, const props::ControlId& name) {
        return widget<QLineEdit>(dialog, name)->text();
    }
    static bool ticked(PropertiesDialog* dialog, const props::ControlId& name) {
        return widget<QCheckBox>(dialog, name)->isChecked();
    }
};

TEST_P(FormatNotMeasured, TheSaveStoresWhatTheSameEditsStoreWithoutAFault) {
    QList<QList<QStringList>> rows;
    QList<QStringList> qty;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "zarn.format fails" : "no fault");
        const TestDatabase database;
        openOn(database);
        const QString key = qtyKey();
        PropertiesDialog* dialog = pressPropertiesKey(*window, key);
        ASSERT_NE(dialog, nullptr);
        clickTab(dialog, 4);
        click(dialog, ctl::chkLinkDisplFormatToDomain);
        typeInto(dialog, ctl::txtDisplayFormat, "ZZZZZZZ9");
        if (fails) {
            // Every call fails until the server answers again, before the last save.
            for (int n = 1; n <= 8; ++n)
                control(devserver::control::addFault("zarn.format", n, FaultKind::Error, "7"));
            dialogs().expectBoxContaining(R"(zarn.format(2,"ZZZZZZZ9",0,0))", platform::Ok);
        }
        QTest::keyClick(widget(dialog, ctl::txtDisplayFormat), Qt::Key_Tab);
        dialogs().verifyAllShown();
        EXPECT_EQ(text(dialog, ctl::txtDisplayFormat), "ZZZZZZZ9");
        EXPECT_FALSE(ticked(dialog, ctl::chkLinkDisplFormatToDomain));
        EXPECT_TRUE(ticked(dialog, ctl::chkLinkMaxDisplLenToDomain));
        EXPECT_EQ(text(dialog, ctl::txtMaxDispLen), fails ? "6" : "8");

        if (fails)
            dialogs()
                .expectBoxContaining(R"(zarn.format(2,"ZZZZZZZ9",6,6))", platform::Ok)
                .expectBoxContaining("the field keeps its length of 6", platform::Ok);
        click(dialog, ctl::cmdOk);
        QApplication::processEvents();
        dialogs().verifyAllShown();
        ASSERT_FALSE(dialog->isVisible());
        if (fails && GetParam().showsAgain) {
            // Each call for the format's lengths fails and is told: the field's length as the window shows
            // the field, and the lengths its OK takes from the format.
            for (int n = 0; n < 6; ++n) dialogs().expectBoxContaining("\"ZZZZZZZ9\"", platform::Ok);
            dialog = pressPropertiesKey(*window, key);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(text(dialog, ctl::txtMaxDispLen), "6");
            click(dialog, ctl::cmdOk);
            QApplication::processEvents();
            dialogs().verifyAllShown();
            ASSERT_FALSE(dialog->isVisible());
        }
        if (fails && GetParam().savesWhileFailing) {
            const QStringList memory = testsupport::designInMemory();
            const QList<QStringList> before = stored(database);
            dialogs()
                .expectBoxContaining("zarn.format(2,\"ZZZZZZZ9\"", platform::Ok)
                .expectBoxContaining("Nothing was stored. Your changes are kept in the editor", platform::Ok);
            save();
            dialogs().verifyAllShown();
            EXPECT_EQ(stored(database), before);
            EXPECT_EQ(testsupport::designInMemory(), memory);
        }
        if (fails) control(devserver::control::clearFaults());
        save();
        dialogs().verifyAllShown();
        EXPECT_FALSE(gbModified);
        rows << stored(database);
        qty << qtyRow(database);
    }
    EXPECT_EQ(qty[0], (QStringList{"ZZZZZZZ9", "2", "8", "1", "6", "2", "8"}));
    EXPECT_EQ(qty[1], qty[0]);
    EXPECT_EQ(rows[1], rows[0]);
}

const UnmeasuredFormat kUnmeasuredFormats[] = {{"SavedAfterTheWindow", false, false},
                                               {"ShownAndSavedAgainWhileTheServerFails", true, false},
                                               {"SavedFirstWhileTheServerFails", false, true}};
INSTANTIATE_TEST_SUITE_P(InTheWindow, FormatNotMeasured, testing::ValuesIn(kUnmeasuredFormats),
                         [](const testing::TestParamInfo<UnmeasuredFormat>& info) {
                             return info.param.name;
                         });

}  // namespace

namespace {

// The picker's Add of tcdem001.perc while get.domains fails leaves its domain unread. The property window
// shows the field while the server still fails: the showing asks for the domain once and tells the failure
// once, and the OK, whose checks of the field's domain would read it, asks nothing more. The save asks
// again.
TEST_F(PropertyWindowChoices, OneShowingAsksForAnUnreadDomainOnceAndTellsItsFailureOnce) {
    openOn(db);
    for (int n = 1; n <= 8; ++n)
        control(devserver::control::addFault("get.domains", n, FaultKind::Error, "7"));
    dialogs().expectBoxContaining("get.domains", platform::Ok);
    addField("perc");
    dialogs().verifyAllShown();
    control(devserver::control::resetJournal());

    dialogs().expectBoxContaining("get.domains(\"tcperc", platform::Ok);
    PropertiesDialog* dialog = openAddedField();
    ASSERT_NE(dialog, nullptr);
    click(dialog, ctl::cmdOk);
    QApplication::processEvents();
    dialogs().verifyAllShown();
    EXPECT_FALSE(dialog->isVisible()) << "the OK saved the field";

    ASSERT_EQ(goZarnObject->execute(devserver::library::kControl, devserver::control::readJournal()), 0);
    int asked = 0;
    for (const auto& e :
         devserver::Journal::fromText(goZarnObject->returnValue()).value_or(QList<devserver::JournalEntry>{}))
        if (e.callText.startsWith("get.domains(")) ++asked;
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(gCALV_DesignReadFailure()) << "the save asks again";
}

}  // namespace
