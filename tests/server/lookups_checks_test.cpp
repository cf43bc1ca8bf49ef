// The existence checks and the reference description field on the demo tables.
#include "lookups_fixture.h"

namespace {

using namespace lookupstest;

class ChecksTest : public LookupsTest {
  protected:
    void SetUp() override {
        LookupsTest::SetUp();
        gCALV_LookupBindings().setZoomSessionTable = [this](const QString& table) { zoomTable = table; };
    }
    QString zoomTable = "unchanged";
};

TEST_F(ChecksTest, MenusAndSessionsAreCutIntoTheirKeyColumns) {
    struct Case {
        QString code;
        bool exists;
        QString sent;  // the key arguments of the call, or "" when no call is made
    };
    const QList<Case> menus = {
        {"tcdem2000m000", true, R"("2","tc","dem","2000m000","1",1,)"},
        {"tcdem20", false, R"("2","tc","dem","20      ","1",1,)"},
        {"tcdem2000m0000", false, ""},  // 14 characters: no call
    };
    for (const Case& c : menus) {
        calls.clear();
        EXPECT_EQ(gCALV_bMenuExists(c.code, "1"), c.exists) << c.code.toStdString();
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(calls.isEmpty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1);
        EXPECT_TRUE(calls[0].startsWith("get.menu.vrc(" + c.sent)) << calls[0].toStdString();
    }

    const QList<Case> sessions = {
        {"tcdem1100m000", true, R"("tc","dem","1100m000",1,)"},
        {"tcde", false, R"("tc","de","        ",1,)"},
        {"tcdem1100m0000", false, ""},
    };
    for (const Case& c : sessions) {
        calls.clear();
        EXPECT_EQ(gCALV_bSessionExists(c.code), c.exists) << c.code.toStdString();
        EXPECT_EQ(calls.size(), c.sent.isEmpty() ? 0 : 1);
        if (!c.sent.isEmpty()) {
            EXPECT_TRUE(calls[0].startsWith("get.session.vrc(" + c.sent));
        }
    }
    EXPECT_EQ(zoomTable, "tcdem001");  // from the one that exists; the failures left it
}

TEST_F(ChecksTest, MessagesAndDomainsArePaddedNeverCut) {
    EXPECT_TRUE(gCALV_bMessageExists("tc", "dem00001"));
    EXPECT_TRUE(calls.last().startsWith(R"(get.message.vrc("2","tc","dem00001    ",)"));
    EXPECT_FALSE(gCALV_bMessageExists("t", "dem01"));
    EXPECT_TRUE(calls.last().startsWith(R"(get.message.vrc("2","t ","dem01       ",)"));
    EXPECT_TRUE(gCALV_bDomainExists("tc", "amnt"));
    EXPECT_TRUE(calls.last().startsWith(R"(get.domain.vrc("tc","amnt        ",0,)"));
    EXPECT_FALSE(gCALV_bDomainExists("tc", "nothing"));

    const qsizetype before = calls.size();
    EXPECT_FALSE(gCALV_bMessageExists("tc", "dem000010000x"));  // wider than the column
    EXPECT_FALSE(gCALV_bDomainExists("tcx", "amnt"));
    EXPECT_EQ(calls.size(), before);

    failNext("get.domain.vrc");
    EXPECT_FALSE(gCALV_bDomainExists("tc", "amnt"));
    failNext("get.session.vrc");
    EXPECT_FALSE(gCALV_bSessionExists("tcdem1100m000"));
    EXPECT_EQ(zoomTable, "unchanged");
    EXPECT_EQ(shown.size(), 2);
}

// Each part of a menu's key is checked against its own column: a parameter wider than its column
// names no menu and is not cut to one that exists.
TEST_F(ChecksTest, AMenuParameterWiderThanItsColumnIsNoMenu) {
    EXPECT_TRUE(gCALV_bMenuExists("tcdem2000m000", "1"));
    calls.clear();
    EXPECT_FALSE(gCALV_bMenuExists("tcdem2000m000", "12"));
    EXPECT_TRUE(calls.isEmpty());
}

// The picker shows the reference field tcdem001.grp (or wrhs); its double click adds the fields of
// the referenced table as children.
class RefDescriptionTest : public LookupsTest {
  protected:
    void SetUp() override {
        LookupsTest::SetUp();
        LookupBindings& b = gCALV_LookupBindings();
        b.tableFieldTree = [this] { return &picker; };
        b.expandSelectedTableField = [this] {
            for (const auto& [name, domain] : children) {
                const int t = int(gaTableFields.size());
                gaTableFields.push_back({});
                gaTableFields[t].sFieldName = name;
                gaTableFields[t].sDomainPackage = "tc";
                gaTableFields[t].sDomainCode = domain;
                picker.add(picker.selected(), TreeRelation::Child, QString("t_%1").arg(t), name);
            }
        };
        b.applySelectedTableField = [this] { applied << picker.text(picker.selected()); };
        gaTableFields.resize(2);
        gaTableFields[1].sFieldName = "grp";
        picker.setSelected(picker.add({}, TreeRelation::Last, "t_1", "grp").node);
        gaFields.resize(2);
        gaFields[1].lFieldId = 1;
        gaFields[1].nTableFieldIndex = 1;
        DesignTree& tree = gDesignTree();
        tree.setSelected(tree.add({}, TreeRelation::Last, "f_1", "grp", "reffield").node);
    }
    DesignTree picker;
    QList<QPair<QString, QString>> children;
    QStringList applied;
};

TEST_F(RefDescriptionTest, TheDescribingFieldOrElseTheFirstTextFieldIsAdded) {
    struct Case {
        QList<QPair<QString, QString>> children;
        QString added;  // "" when nothing is added
    };
    const QList<Case> cases = {
        {{{"mngr", "name"}, {"dsca", "dsca"}}, "dsca"},  // the name wins over an earlier text field
        {{{"grp", "grp"}, {"desc", "dsca"}}, "desc"},
        {{{"actv", "yeno"}, {"stat", "stat"}, {"name", "name"}}, "stat"},  // a check box is passed over
        {{{"qty", "qty"}, {"actv", "yeno"}}, ""},                          // nothing describes it
        {{}, ""},                                                          // no fields to expand
    };
    for (const Case& c : cases) {
        children = c.children;
        applied.clear();
        gCALV_AddRefDescriptionField();
        EXPECT_EQ(applied, c.added.isEmpty() ? QStringList{} : QStringList{c.added}) << c.added.toStdString();
        if (!c.added.isEmpty()) {
            EXPECT_EQ(gDesignTree().dropHighlight(), gDesignTree().find("f_1"));
        }
        // Back to the reference field without children for the next case.
        while (picker.childCount(picker.find("t_1")) > 0)
            picker.remove(picker.firstChild(picker.find("t_1")));
        picker.setSelected(picker.find("t_1"));
        gaTableFields.resize(2);
    }
    // name, grp, yeno, stat and qty: a domain loaded once costs no further call
    EXPECT_EQ(callsOf("get.domains").size(), 5);
}

TEST_F(RefDescriptionTest, OnlyAReferenceFieldMadeFromATableFieldIsDescribed) {
    children = {{"desc", "dsca"}};
    gDesignTree().setImage(gDesignTree().find("f_1"), "field");
    gCALV_AddRefDescriptionField();
    gDesignTree().setImage(gDesignTree().find("f_1"), "reffield");
    gaFields[1].nTableFieldIndex = 0;
    gCALV_AddRefDescriptionField();
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(picker.childCount(picker.find("t_1")), 0);
}

}  // namespace
