// A call whose answer goes into the design that fails after the load, failed by the real stand-in
// server process: the picker's Add of tcdem001.perc asks for its domain tcperc, which no field of the
// demo form has, and for the length of its format ZZ9. The save asks again for what the failed call left
// unread: once the server answers, it stores what the same edit stores when nothing fails; while the
// call keeps failing, the save stores nothing, says so in one box and keeps the edit for the next save.
#include <QAbstractButton>
#include <QPushButton>

#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro_TableFields.h"
#include "editor/frm_TableFields.h"
#include "editor/properties_key.h"
#include "editor/server_process_fixture.h"
#include "engine/ControlLibrary.h"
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
    int boxesAtTheAdd;  // the failed calls of the Add, each told in the call's own box
};
void PrintTo(const FailedRead& r, std::ostream* os) {
    *os << r.name;
}

const FailedRead kFailedReads[] = {
    {"DomainOnce", "perc", "get.domains", false, 1},
    {"DomainUntilTheServerAnswers", "perc", "get.domains", true, 2},
    {"FormatLengthOnce", "perc", "zarn.format", false, 1},
    {"FormatLengthUntilTheServerAnswers", "perc", "zarn.format", true, 1},
    // The control of an enumeration field, a check box, comes from the domain's record and its yes
    // value from the constants: a field added while either stood unread takes them at the save.
    {"CheckBoxDomainUntilTheServerAnswers", "flag", "get.domains", true, 2},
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
    // The two calls of the Add and the one the Exit makes first fail; the server answers the next.
    for (int n = 1; n <= 3; ++n)
        control(devserver::control::addFault("get.domains", n, FaultKind::Error, "7"));
    dialogs()
        .expectBoxContaining("get.domains", platform::Ok)
        .expectBoxContaining("get.domains", platform::Ok);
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
    for (int n = 1; n <= 2; ++n)
        control(devserver::control::addFault("get.domains", n, FaultKind::Error, "7"));
    dialogs()
        .expectBoxContaining("get.domains", platform::Ok)
        .expectBoxContaining("get.domains", platform::Ok);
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
