// Order numbers out of the tree's order, opened in the window for editing: the load's box tells the
// order numbers and links the save writes otherwise, and Ctrl+S stores them as told, as the unattended
// run does.
#include <QTest>

#include "core/mod_Global_State.h"
#include "editor/demo_fixture.h"

namespace {

class OrderNumbersWindow : public DemoWindowTest {
  protected:
    QList<QStringList> rowsOf(const QString& sql) const {
        return db.rows(sql + " AND cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'");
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

}  // namespace
