// The load's compare of each group's and field's place with its own row, on the demo form read through
// the server: a previous-group link that is no loop but puts its group elsewhere refuses the form,
// naming that link and the link that leads to the group; a link no place depends on is told with what
// the save writes.
#include "design_fixture.h"

namespace {

class LoadLinks : public DesignFixture {
  protected:
    void SetUp() override {
        DesignFixture::SetUp();
        connectInProcess();
    }
    void change(const QString& sql) const {
        db.exec(sql + QStringLiteral(" AND cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'"));
    }
};

TEST_F(LoadLinks, APreviousGroupThatIsNoLoopButPutsTheGroupElsewhereRefusesTheForm) {
    const struct {
        int grpi;
        int prev;
        int seed;
        const char* reason;
    } cases[] = {
        // Behind the first group of the form, while the group before it names it as its next.
        {5, 2, 3, "qxlmd315 grpi 5 prev = 2 does not agree with qxlmd315 grpi 3 next = 5"},
        // Behind a group under another parent, one that stands before it in the walk.
        {5, 6, 3, "qxlmd315 grpi 5 prev = 6 does not agree with qxlmd315 grpi 3 next = 5"},
        // Behind the virtual group of the same parent rather than behind the group before it.
        {6, 8, 4, "qxlmd315 grpi 6 prev = 8 does not agree with qxlmd315 grpi 4 next = 6"},
        // First under its parent, while the virtual group before it names it.
        {4, 0, 8, "qxlmd315 grpi 4 prev = 0 does not agree with qxlmd315 grpi 8 next = 4"},
    };
    const QString set = QStringLiteral("UPDATE qxlmd315 SET prev = %1 WHERE grpi = %2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        change(set.arg(c.prev).arg(c.grpi));
        dialogs().expectBoxContaining(c.reason, platform::Ok);
        load();
        dialogs().verifyAllShown();
        EXPECT_TRUE(gbDefinitionsIncomplete);
        EXPECT_EQ(gsDefinitionsIncompleteReason, c.reason);
        EXPECT_FALSE(gsDefinitionsIncompleteReason.contains("loop"));
        change(set.arg(c.seed).arg(c.grpi));
    }
}

// A parent link behind a previous group places nothing: whatever group it names, the form itself
// among them, the form loads whole and the box names the link with the parent the save writes.
TEST_F(LoadLinks, AParentLinkBehindAPreviousGroupIsToldWithWhatTheSaveWritesWhateverItNames) {
    for (const int pare : {0, 1, 2, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(pare);
        change(QStringLiteral("UPDATE qxlmd315 SET pare = %1 WHERE grpi = 6").arg(pare));
        dialogs().expectBoxContaining(QStringLiteral("qxlmd315 grpi 6 pare = %1 becomes 3").arg(pare),
                                      platform::Ok);
        load();
        dialogs().verifyAllShown();
        EXPECT_FALSE(gbDefinitionsIncomplete) << gsDefinitionsIncompleteReason.toStdString();
    }
}

}  // namespace
