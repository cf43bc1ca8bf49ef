// Order numbers out of the tree's order, opened in the window for editing: the load's box tells the
// order numbers and links the save writes otherwise, and Ctrl+S stores them as told, as the unattended
// run does.
#include <QTest>

#include "core/mod_Global_State.h"
#include "editor/demo_fixture.h"
#include "engine/ControlLibrary.h"
#include "engine/Libraries.h"
#include "support/DesignInMemory.h"

namespace {

class OrderNumbersWindow : public DemoWindowTest {
  protected:
    QList<QStringList> rowsOf(const QString& sql) const {
        return db.rows(sql + " AND cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'");
    }
    // Every order number of the demo form 5 higher, each link and field command that names one agreeing,
    // and every field off the place the alignment gives it (the label keeps the column set for it).
    void moveNumbersAndPlaces() {
        const QString form = "cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'";
        const auto higher = [](const char* column) {
            return QString("%1 = CASE WHEN %1 > 0 THEN %1 + 5 ELSE 0 END").arg(column);
        };
        db.exec(
            QString("UPDATE qxlmd301 SET omod = omod + 5, ypos = ypos + 1, xpos = xpos + CASE fldn WHEN "
                    "'label.only' THEN 0 ELSE 3 END WHERE %1;"
                    "UPDATE qxlmd315 SET %2 WHERE %1;"
                    "UPDATE qxlmd308 SET %3, %4, %5 WHERE %1;"
                    "UPDATE qxlmd316 SET %6 WHERE %1 AND btyp = 3;")
                .arg(form, higher("fld1"), higher("pare"), higher("next"), higher("chld"), higher("sequ")));
    }
    void pressCtrlS() {
        QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // The save's box on the demo form moved so: the first twenty lines and the count of the rest.
    static QString savesBox() {
        return "The save of form tcdem1100m0001 gives fields other order numbers than any box has named. It "
               "writes these order numbers and links otherwise than they stand:\r\n"
               "qxlmd315 grpi 2 fld1 = 15 becomes 10\r\n"
               "qxlmd315 grpi 4 fld1 = 65 becomes 60\r\n"
               "qxlmd315 grpi 5 fld1 = 155 becomes 150\r\n"
               "qxlmd315 grpi 7 fld1 = 115 becomes 110\r\n"
               "qxlmd315 grpi 8 fld1 = 55 becomes 50\r\n"
               "qxlmd301 sequ 1 omod = 15 becomes 10\r\n"
               "qxlmd308 sequ 1 next = 25 becomes 20\r\n"
               "qxlmd301 sequ 2 omod = 25 becomes 20\r\n"
               "qxlmd308 sequ 2 next = 35 becomes 30\r\n"
               "qxlmd301 sequ 3 omod = 35 becomes 30\r\n"
               "qxlmd308 sequ 3 next = 45 becomes 40\r\n"
               "qxlmd301 sequ 4 omod = 45 becomes 40\r\n"
               "qxlmd301 sequ 5 omod = 55 becomes 50\r\n"
               "qxlmd301 sequ 6 omod = 65 becomes 60\r\n"
               "qxlmd308 sequ 6 next = 75 becomes 70\r\n"
               "qxlmd301 sequ 7 omod = 75 becomes 70\r\n"
               "qxlmd308 sequ 7 next = 85 becomes 80\r\n"
               "qxlmd301 sequ 8 omod = 85 becomes 80\r\n"
               "qxlmd308 sequ 8 next = 105 becomes 100\r\n"
               "qxlmd308 sequ 8 chld = 95 becomes 90\r\n"
               "and 25 more, which the log lists when it is switched on";
    }
    // The form's order numbers and what names them, as stored.
    QList<QStringList> numbers() const {
        return rowsOf("SELECT 'omod', sequ, omod FROM qxlmd301 WHERE 1") +
               rowsOf("SELECT 'fld1', grpi, fld1 FROM qxlmd315 WHERE fld1 > 0") +
               rowsOf("SELECT 'next', sequ, next FROM qxlmd308 WHERE next > 0") +
               rowsOf("SELECT 'sequ', sern, sequ FROM qxlmd316 WHERE btyp = 3");
    }
};

// The first two fields of the first group swap their order numbers, their group's first field and the
// first field's next link agreeing.
TEST_F(OrderNumbersWindow, TheBoxTellsTheRenumberingAndCtrlSStoresItAsTold) {
    db.exec(
        "UPDATE qxlmd301 SET omod = 30 - omod WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001' AND "
        "sequ IN (1, 2);"
        "UPDATE qxlmd315 SET fld1 = 20 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001' AND grpi = "
        "2;"
        "UPDATE qxlmd308 SET next = 10 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001' AND sequ = "
        "1;");
    dialogs().expectBox(
        "The design of form tcdem1100m0001 holds links that the save writes otherwise than they stand, "
        "though "
        "no record moves. These links are stored mended at the next save:\r\n"
        "qxlmd315 grpi 2 fld1 = 20 becomes 5\r\n"
        "qxlmd301 sequ 1 omod = 20 becomes 5",
        platform::BoxStyle::Exclamation, "Calvoro", platform::Ok);
    startForEditing();
    dialogs().verifyAllShown();
    // Nothing is stored before the save.
    EXPECT_EQ(rowsOf("SELECT sequ, omod FROM qxlmd301 WHERE sequ IN (1, 2)"),
              (QList<QStringList>{{"1", "20"}, {"2", "10"}}));

    QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(gbModified);
    EXPECT_EQ(rowsOf("SELECT sequ, omod FROM qxlmd301 WHERE sequ IN (1, 2)"),
              (QList<QStringList>{{"1", "5"}, {"2", "10"}}));
    EXPECT_EQ(rowsOf("SELECT fld1 FROM qxlmd315 WHERE grpi = 2"), QList<QStringList>{{"5"}});
    EXPECT_EQ(rowsOf("SELECT sequ, next FROM qxlmd308 WHERE sequ IN (1, 2)"),
              (QList<QStringList>{{"1", "10"}, {"2", "30"}}));
}

// The form opens with nothing to name: its numbers ascend along the tree and every link agrees. Ctrl+S
// places every field back, which changes most of them, so that the save hands out every order number
// afresh. Before it stores, its box names what it writes otherwise than it stands; OK, and the save goes
// on and stores it so. The next Ctrl+S has nothing to store and says nothing.
TEST_F(OrderNumbersWindow, TheSaveTellsTheNumbersItHandsOutAfreshAndCtrlSStoresThemAsTold) {
    moveNumbersAndPlaces();
    const TestDatabase seed;
    const QList<QStringList> seedNumbers = seed.rows(
        "SELECT 'omod', sequ, omod FROM qxlmd301 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'");
    startForEditing();
    dialogs().verifyAllShown();

    dialogs().expectBox(savesBox(), platform::BoxStyle::Exclamation, "Calvoro", platform::Ok);
    pressCtrlS();
    dialogs().verifyAllShown();
    EXPECT_FALSE(gbModified);
    // 10, 20, 30, ... as the seed numbers them, and every link with them.
    EXPECT_EQ(rowsOf("SELECT 'omod', sequ, omod FROM qxlmd301 WHERE 1"), seedNumbers);
    EXPECT_EQ(rowsOf("SELECT fld1 FROM qxlmd315 WHERE grpi IN (2, 8)"), (QList<QStringList>{{"10"}, {"50"}}));
    EXPECT_EQ(rowsOf("SELECT sequ, next, chld FROM qxlmd308 WHERE sequ = 8"),
              (QList<QStringList>{{"8", "100", "90"}}));
    EXPECT_EQ(rowsOf("SELECT sern, sequ FROM qxlmd316 WHERE btyp = 3"),
              (QList<QStringList>{{"3", "10"}, {"5", "110"}}));

    pressCtrlS();
    dialogs().verifyAllShown();
}

// A store that fails after the box: nothing is stored, the editor's memory is as before the save, and the
// failure is told as such. The next Ctrl+S stores what the box named, which it does not name again.
TEST_F(OrderNumbersWindow, AStoreRefusedAfterTheBoxLeavesTheDesignAndTheNextSaveStoresWhatItNamed) {
    moveNumbersAndPlaces();
    startForEditing();
    const QList<QStringList> before = numbers();
    const QStringList memory = testsupport::designInMemory();
    ASSERT_TRUE(factory->last);
    ASSERT_EQ(factory->last->execute(
                  devserver::library::kControl,
                  devserver::control::addFault("execute.hulm.set", 1, devserver::FaultKind::Error, "7")),
              0);

    dialogs().expectBox(savesBox(), platform::BoxStyle::Exclamation, "Calvoro", platform::Ok);
    dialogs().expectBoxContaining("execute.hulm.set", platform::Ok);
    pressCtrlS();
    dialogs().verifyAllShown();
    EXPECT_TRUE(gbModified);
    EXPECT_EQ(numbers(), before);
    EXPECT_EQ(testsupport::designInMemory(), memory);

    pressCtrlS();
    dialogs().verifyAllShown();
    EXPECT_FALSE(gbModified);
    EXPECT_EQ(rowsOf("SELECT sequ, omod FROM qxlmd301 WHERE sequ IN (1, 21)"),
              (QList<QStringList>{{"1", "10"}, {"21", "210"}}));
}

}  // namespace
