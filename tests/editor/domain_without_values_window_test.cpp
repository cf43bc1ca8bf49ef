// The main window on the demo form while the dictionary holds tcqty with a negative count of digits: the
// domain gives no values, and the design tree's node text of tcdem001.qty shows the field's own values,
// as the save stores them, where the other fields show what their domains give.
#include "editor/demo_fixture.h"

namespace {

class DomainWithoutValuesWindowTest : public DemoWindowTest {
  protected:
    QString nodeText(const QString& fieldName) {
        for (int f = 1; f <= giNrOfFields; ++f)
            if (gaFields[size_t(f)].sFieldName == fieldName)
                return window->tree().text(window->tree().find(gaFields[size_t(f)].sNodeKey));
        ADD_FAILURE() << "no field " << fieldName.toStdString();
        return {};
    }
};

TEST_F(DomainWithoutValuesWindowTest, TheDisplayViewShowsTheFieldsOwnLengths) {
    db.exec("UPDATE qxlmd400 SET digb = -1 WHERE cpac = 'tc' AND cdom = 'qty'");
    dialogs().expectBoxContaining("domain tcqty with values no field can take (digb = -1)", platform::Ok);
    startForEditing(kDemoLine, true);
    dialogs().verifyAllShown();

    clickMenuItem("mnuVDisplay");
    ASSERT_EQ(giShowProp, 4);
    const QString qty = nodeText("tcdem001.qty");
    // Nothing linked to the domain, in braces: the field's own length and alignment, as stored.
    EXPECT_EQ(qty, "tcdem001.qty - Maximum Display Length (6) - Data Alignment (Right)");
    // A field whose domain gives values shows the linked ones in braces.
    const QString price = nodeText("tcdem001.pric");
    EXPECT_EQ(price,
              "tcdem001.pric - Digits before Separator {9} - Digits after Separator {2} - Display "
              "Format {ZZZ,ZZZ,ZZ9.99} - Data Alignment (Right)");
}

}  // namespace
