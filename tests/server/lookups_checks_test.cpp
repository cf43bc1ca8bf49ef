// The existence checks and the reference description field on the demo tables.
#include "lookups_fixture.h"

#include <functional>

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
        Existence exists;
        QString sent;  // the key arguments of the call, or "" when no call is made
    };
    const QList<Case> menus = {
        {"tcdem2000m000", Existence::Exists, R"("2","tc","dem","2000m000","1",1,)"},
        {"tcdem20", Existence::Missing, R"("2","tc","dem","20      ","1",1,)"},
        {"tcdem2000m0000", Existence::Missing, ""},  // 14 characters: no call
    };
    for (const Case& c : menus) {
        calls.clear();
        EXPECT_EQ(gCALV_MenuExists(c.code, "1"), c.exists) << c.code.toStdString();
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(calls.isEmpty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1);
        EXPECT_TRUE(calls[0].startsWith("get.menu.vrc(" + c.sent)) << calls[0].toStdString();
    }

    const QList<Case> sessions = {
        {"tcdem1100m000", Existence::Exists, R"("tc","dem","1100m000",1,)"},
        {"tcde", Existence::Missing, R"("tc","de","        ",1,)"},
        {"tcdem1100m0000", Existence::Missing, ""},
    };
    for (const Case& c : sessions) {
        calls.clear();
        EXPECT_EQ(gCALV_SessionExists(c.code), c.exists) << c.code.toStdString();
        EXPECT_EQ(calls.size(), c.sent.isEmpty() ? 0 : 1);
        if (!c.sent.isEmpty()) {
            EXPECT_TRUE(calls[0].startsWith("get.session.vrc(" + c.sent));
        }
    }
    EXPECT_EQ(zoomTable, "tcdem001");  // from the one that exists; the failures left it
}

TEST_F(ChecksTest, MessagesAndDomainsArePaddedNeverCut) {
    EXPECT_EQ(gCALV_MessageExists("tc", "dem00001"), Existence::Exists);
    EXPECT_TRUE(calls.last().startsWith(R"(get.message.vrc("2","tc","dem00001    ",)"));
    EXPECT_EQ(gCALV_MessageExists("t", "dem01"), Existence::Missing);
    EXPECT_TRUE(calls.last().startsWith(R"(get.message.vrc("2","t ","dem01       ",)"));
    EXPECT_EQ(gCALV_DomainExists("tc", "amnt"), Existence::Exists);
    EXPECT_TRUE(calls.last().startsWith(R"(get.domain.vrc("tc","amnt        ",0,)"));
    EXPECT_EQ(gCALV_DomainExists("tc", "nothing"), Existence::Missing);

    const qsizetype before = calls.size();
    EXPECT_EQ(gCALV_MessageExists("tc", "dem000010000x"), Existence::Missing);  // wider than the column
    EXPECT_EQ(gCALV_DomainExists("tcx", "amnt"), Existence::Missing);
    EXPECT_EQ(calls.size(), before);
}

// A call that fails says nothing of the code: the check answers NotKnown, never Missing, whether the
// server gave an error (its own box tells it) or a return value that is no number (told here). Each code
// exists, so a check that read the failure as an answer would say Missing.
TEST_F(ChecksTest, AFailedCallIsNotKnownNeverMissing) {
    const struct {
        const char* function;
        std::function<Existence()> check;
    } checks[] = {
        {"get.message.vrc", [] { return gCALV_MessageExists("tc", "dem00001"); }},
        {"get.domain.vrc", [] { return gCALV_DomainExists("tc", "amnt"); }},
        {"get.session.vrc", [] { return gCALV_SessionExists("tcdem1100m000"); }},
        {"get.menu.vrc", [] { return gCALV_MenuExists("tcdem2000m000", "1"); }},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.function);
        ASSERT_EQ(c.check(), Existence::Exists);
        shown.clear();
        failNext(c.function);
        EXPECT_EQ(c.check(), Existence::NotKnown);
        EXPECT_EQ(shown.size(), 1) << "the call's own box";

        control(devserver::control::addFault(c.function, 1, devserver::FaultKind::ReturnValue, "x"));
        dialogs().expectBox(QString("The server's answer to %1 is no answer: it returned x, where a whole "
                                    "number is due. Nothing of it was read.")
                                .arg(c.function),
                            platform::BoxStyle::OkOnly + platform::BoxStyle::Critical, "Calvoro",
                            platform::Ok);
        EXPECT_EQ(c.check(), Existence::NotKnown);
        dialogs().verifyAllShown();

        control(devserver::control::addFault(c.function, 1, devserver::FaultKind::ReturnValue, "1"));
        EXPECT_EQ(c.check(), Existence::Missing) << "a number that is not 0 is the server's no";
    }
    EXPECT_EQ(zoomTable, "tcdem001") << "only a session that exists sets the zoom table";
}

// Each part of a menu's key is checked against its own column: a parameter wider than its column
// names no menu and is not cut to one that exists.
TEST_F(ChecksTest, AMenuParameterWiderThanItsColumnIsNoMenu) {
    EXPECT_EQ(gCALV_MenuExists("tcdem2000m000", "1"), Existence::Exists);
    calls.clear();
    EXPECT_EQ(gCALV_MenuExists("tcdem2000m000", "12"), Existence::Missing);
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
