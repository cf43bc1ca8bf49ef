/*
 * Checks how the form's globals decide its kind and how a domain entry becomes its display text.
 * Each test writes the globals directly, calls the function and compares the result. The fixture
 * resets run and core state after every test, so a table name, form type or domain list cannot
 * leak into the next one.
 */
#include <gtest/gtest.h>

#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "support/FakePlatform.h"

namespace {

class FormKindTest : public PlatformTest {
  protected:
    void TearDown() override {
        gGLOB_ResetRunState();
        gGLOB_ResetCoreState();
        PlatformTest::TearDown();
    }
};

TEST_F(FormKindTest, OneViewAndType4Forms) {
    struct Case {
        QString table;
        int16_t type;
        bool oneView, type4;
    };
    // In these rows a blank table name makes types 1 and 5 one-view forms; types 2 and 4 are so
    // even with a table.
    const QList<Case> cases = {
        {"tcdem001", 1, false, false}, {"tcdem001", 5, false, false}, {"", 5, true, false},
        {"   ", 1, true, false},       {"tcdem001", 4, true, true},   {"tcdem001", 2, true, false},
    };
    for (const Case& c : cases) {
        gsTableName = c.table;
        giFormType = c.type;
        EXPECT_EQ(gZGLOB_IsOneViewForm(), c.oneView) << c.type;
        EXPECT_EQ(gZGLOB_IsType4Form(), c.type4) << c.type;
    }
}

TEST_F(FormKindTest, DomainDisplayTextShowsTheSizeOfItsDataType) {
    struct Case {
        int16_t type;
        QString text;
    };
    const QList<Case> cases = {{2, "T (5)"},  {4, "T (5,2)"}, {5, "T (5,2)"},
                               {6, "T (30)"}, {11, "T (30)"}, {7, "T"}};
    gaDomains.resize(2);
    giNrOfDomains = 1;
    for (const Case& c : cases) {
        gaDomains[1].sDataTypeDesc = "T";
        gaDomains[1].lDataType = c.type;
        gaDomains[1].nDigb = 5;
        gaDomains[1].nDiga = 2;
        gaDomains[1].nLeng = 30;
        gaDomains[1].bGivesValues = true;  // as read from the server
        EXPECT_EQ(gZGLOB_DomainDisplayText(1), c.text);
    }
    // Index 9 lies past giNrOfDomains and gives an empty text.
    EXPECT_EQ(gZGLOB_DomainDisplayText(9), "");
    // A domain that gives no values has no type and size that a field takes.
    gaDomains[1].bGivesValues = false;
    EXPECT_EQ(gZGLOB_DomainDisplayText(1), "");
}

}  // namespace
