#include <gtest/gtest.h>

#include "core/mod_Global.h"
#include "storage/mod_DesignDefinitions_Columns.h"

// The builders over the arrays must produce the same texts as the templates over one record, and
// nothing for an index outside the arrays.
TEST(DesignRecordBuilders, FollowTheTemplatesAndRefuseStaleIndexes) {
    gGLOB_ResetCoreState();
    gGLOB_InitGlobalArrays();
    gaFields.resize(2);
    gaFields[1].sFieldName = "tcdem001.item";
    gaFields[1].lFieldId = 1;
    EXPECT_EQ(gDD_BuildTable301Record(1), table301Text(gaFields[1]));
    EXPECT_EQ(gsRecordText, table301Text(gaFields[1]));
    EXPECT_EQ(gDD_BuildTable315Record(0), table315Text(gaGroups[0]));
    EXPECT_EQ(gDD_BuildTable150Key(1), table150Key("tcdem001.item"));
    EXPECT_TRUE(gDD_BuildTable308Record(99).isEmpty());
    EXPECT_TRUE(gsRecordText.isEmpty());
    EXPECT_TRUE(gDD_BuildTable316Record(-1).isEmpty());
    gGLOB_ResetCoreState();
}
