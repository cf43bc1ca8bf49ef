// The upgrade of designs stored by older revisions, and the alignment of fields with their domains.
#include <gtest/gtest.h>

#include <functional>

#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "platform/Dialogs.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"
#include "support/FakePlatform.h"
#include "support/RecordingAutomation.h"

namespace {

// Runs the upgrade and sync routines on one small design held in global state. gaGroups is filled
// from slot 0, while gaFields and gaDomains are used from slot 1, so the design has three groups,
// one field and three domains. The table tests call reset() again before each case, because the
// routines change these globals in place.
class Upgrade : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        reset();
    }
    // A root, a group under it and one under that; one field on a string domain.
    static void reset() {
        gGLOB_ResetCoreState();
        gDD_ResetState();
        gGLOB_InitGlobalArrays();
        gaGroups.assign(3, GroupDefinition{});
        // Grpi is the slot plus one, and lParentGroup holds such a number, not a slot: the 2 in
        // slot 2 points to the group in slot 1.
        for (int i = 0; i < 3; ++i) gaGroups[size_t(i)].Grpi = int16_t(i + 1);
        gaGroups[0].lGroupLevel = -8;
        gaGroups[1].lParentGroup = 1;
        gaGroups[2].lParentGroup = 2;
        gaGroups[1].iGroupWidth = gaGroups[2].iGroupWidth = gaGroups[0].iGroupWidth = 1;
        gaGroups[1].bGroupInSingleOcc = gaGroups[2].bGroupInSingleOcc = true;
        gaDomains.assign(4, DomainDefinition{});
        giNrOfDomains = 3;
        gaDomains[1].lDataType = 6;  // string
        gaDomains[2].lDataType = 7;  // enumeration, check box
        gaDomains[2].bIsCheckBox = true;
        gaDomains[2].nYesValue = 1;
        gaDomains[2].asConstantName[1] = "tcyesno.yes";
        gaDomains[3].lDataType = 1;  // number
        gaDomains[3].sDisplayFormat = "ZZ9";
        gaDomains[3].nDisplayFieldLength = 3;
        // Without this flag gDD_SyncFieldsWithDomains leaves the field as it is, as the last sync
        // case shows.
        for (int d = 1; d <= 3; ++d) gaDomains[size_t(d)].bGivesValues = true;  // as read from the server
        gaFields.assign(2, FieldDefinition{});
        giNrOfFields = 1;
        field().lFieldId = 1;
        field().sDomainPackage = "tc";
        field().nDomainIndex = 1;
        // Heights of 1 and lengths of 10 keep the zero-value rules quiet, so a case sees only the
        // change it arranges itself.
        field().iLabelHeightSO = field().iLabelHeightMO = 1;
        field().iLabelLengthSO = field().iLabelLengthMO = 10;
        field().sLabelCode = "tclab";
        field().lControl = 6;
        // Cleared last, because FieldRules and SyncWithDomains compare gbModified with the
        // expected change and need it to start false.
        gbModified = false;
    }
    void TearDown() override {
        gDD_ResetState();
        gZINT_ResetState();
        PlatformTest::TearDown();
    }
    // The field length of a formatted value is the server's: it answers 3 to every call.
    void connect() {
        // The linked-format sync case expects this 3 as its field length, so changing the answer
        // changes that case too.
        server.returnValue = "3";
        goZarnObject = std::make_unique<fake::RecordingAutomation>(server);
    }
    fake::AutomationScript server;
    // Both accessors are static so that the captureless lambdas in the case tables can call them.
    // group() takes a slot: group(1) is the group whose Grpi is 2.
    static FieldDefinition& field() { return gaFields[1]; }
    static GroupDefinition& group(int i) { return gaGroups[size_t(i)]; }
};

// One row of the group table: arrange spoils the fresh design, the upgrade runs as if the design
// were stored at the given revision, and holds then checks the outcome.
struct GroupCase {
    const char* name;
    int revision;
    std::function<void()> arrange;
    std::function<bool()> holds;
    bool changed;  // of group 2 (slot 1)
};

TEST_F(Upgrade, GroupRules) {
    const QList<GroupCase> cases = {
        {"G1 level above 100", 4, [] { group(1).lGroupLevel = 101; },
         [] { return group(1).lGroupLevel == 1; }, true},
        {"G3 width 0", 4, [] { group(1).iGroupWidth = 0; }, [] { return group(1).iGroupWidth == 1; }, true},
        {"G4+G7+G8 width 103 in MO only", 4,
         [] {
             // Width 103 comes out as width 3 plus a new page. As the group is shown in MO only,
             // the page flag ends up in bNewPageMO and bNewPage stays false.
             group(1).iGroupWidth = 103;
             group(1).bGroupInMultiOcc = true;
             group(1).bGroupInSingleOcc = false;
         },
         [] { return group(1).iGroupWidth == 3 && !group(1).bNewPage && group(1).bNewPageMO; }, true},
        {"G5 framed group under a wide parent", 4,
         [] {
             // The framed group is slot 2 and its parent, slot 1, has width 2, so slot 2 is the
             // one placed beside. The expected change is false because that column looks at slot 1
             // only.
             group(1).iGroupWidth = 2;
             group(2).bShowGroupBox = true;
         },
         [] { return group(2).bPlaceBeside && !group(1).bPlaceBeside; }, false},
        {"G5 not from revision 5", 5,
         [] {
             // The same arrangement as the case before, one revision later: the boundary lies
             // between 4 and 5.
             group(1).iGroupWidth = 2;
             group(2).bShowGroupBox = true;
         },
         [] { return !group(2).bPlaceBeside; }, false},
        {"G8 new page outside SO", 6,
         [] {
             // Unlike the level and frame rules, this one still applies at revision 6.
             group(1).bNewPage = true;
             group(1).bGroupInSingleOcc = false;
         },
         [] { return !group(1).bNewPage; }, true},
        {"G1 not from revision 5", 5, [] { group(1).lGroupLevel = 101; },
         [] { return group(1).lGroupLevel == 101; }, false},
        {"nothing to do", 6, [] {}, [] { return true; }, false},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The revision selects which rules run, so it must be in place before the upgrade is
        // called.
        giDefinitionsRevision = int16_t(c.revision);
        c.arrange();
        gDD_UpgradeGroups();
        EXPECT_TRUE(c.holds());
        EXPECT_EQ(group(1).bChanged, c.changed);
        EXPECT_TRUE(group(0).bChanged) << "the root is always written back";
        // This holds even for the case with nothing to do, since the root is marked changed on
        // every run. Fields differ: there gbModified follows the expected change.
        EXPECT_TRUE(gbModified);
    }
}

// The root does not follow the rule for other groups, where level 101 becomes 1: its 105 goes back
// to the fixed -8, not to 5, and its repeating flag is dropped.
TEST_F(Upgrade, RootOfRevisionFour) {
    giDefinitionsRevision = 4;
    group(0).lGroupLevel = 105;
    group(0).bRepeatingGroup = true;
    gDD_UpgradeGroups();
    EXPECT_EQ(group(0).lGroupLevel, -8);
    EXPECT_FALSE(group(0).bRepeatingGroup);
}

// Same scheme as GroupCase, but changed stands for bChanged, bChanged308 and gbModified together.
struct FieldCase {
    const char* name;
    int revision;
    std::function<void()> arrange;
    std::function<bool()> holds;
    bool changed;
};

// The revision in a row is one at which its rule still applies; the height and zoom rules run even
// at 7. Zero label lengths are repaired differently per view: SO becomes 1 and MO becomes 999.
TEST_F(Upgrade, FieldRules) {
    const QList<FieldCase> cases = {
        {"F1 F2 heights", 7, [] { field().iLabelHeightMO = field().iLabelHeightSO = 0; },
         [] { return field().iLabelHeightMO == 1 && field().iLabelHeightSO == 1; }, true},
        {"F3 F4 label lengths", 1, [] { field().iLabelLengthSO = field().iLabelLengthMO = 0; },
         [] { return field().iLabelLengthSO == 1 && field().iLabelLengthMO == 999; }, true},
        {"F5 length without label", 4, [] { field().sLabelCode.clear(); },
         [] { return field().iLabelLengthSO == 0; }, true},
        {"F6 view option", 4, [] { field().lOptions = 1; },
         [] { return field().bIsViewField && field().lOptions == 0; }, true},
        {"F7 no domain", 4,
         [] {
             // Package and index are both cleared to leave the field without a domain; its control
             // then goes from 6 to 5, the value the label-only test below starts from.
             field().sDomainPackage.clear();
             field().nDomainIndex = 0;
         },
         [] { return field().lControl == 5; }, true},
        {"F8 check-box enumeration", 5 - 1, [] { field().nDomainIndex = 2; },
         [] { return field().lControl == 1 && field().iYesValue == 1; }, true},
        {"F9 always from below 6", 5, [] { field().bFieldInMultiOcc = true; },
         [] { return field().bInGrid && field().lControl == 6; }, true},
        {"F10 dependent without parent", 6, [] { field().bDependent = true; },
         [] { return !field().bDependent; }, true},
        {"F11 zoom index", 7, [] { field().iZoomIndex = 1; }, [] { return field().iZoomIndex == 0; }, true},
        {"nothing at 7", 7, [] {}, [] { return field().lControl == 6; }, false},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        giDefinitionsRevision = int16_t(c.revision);
        c.arrange();
        gDD_UpgradeFields();
        EXPECT_TRUE(c.holds());
        EXPECT_EQ(field().bChanged, c.changed);
        EXPECT_EQ(field().bChanged308, c.changed);
        EXPECT_EQ(gbModified, c.changed);
    }
}

TEST_F(Upgrade, LabelOnlyTableFieldIsToldOnceAndGetsItsControl) {
    // Revision 7 leaves an ordinary field untouched, so the repair here comes from the label-only
    // control on a table field, not from an old revision.
    giDefinitionsRevision = 7;
    field().sFieldName = "tcdem001.dsca";
    field().bIsTableField = true;
    field().lControl = 5;
    // The box must be expected before the upgrade runs, because it is raised during that call.
    dialogs().expectBox("Table field tcdem001.dsca has Label-Only property set, please save session.",
                        platform::BoxStyle::OkOnly, "", platform::Ok);
    gDD_UpgradeFields();
    EXPECT_EQ(field().lControl, 6);
    EXPECT_TRUE(field().bChanged308);
}

// The two flags separate what was synced: formats and lengths set bChanged301, the default value
// sets bChanged302.
struct SyncCase {
    const char* name;
    std::function<void()> arrange;
    std::function<bool()> holds;
    bool changed301, changed302;
};

TEST_F(Upgrade, SyncWithDomains) {
    connect();
    const QList<SyncCase> cases = {
        {"S1 format on a string", [] { field().sDisplayFormat = "XX"; },
         [] { return field().sDisplayFormat.isEmpty(); }, true, false},
        {"S2 mandatory enumeration default",
         [] {
             // The default is the constant in slot 1 of domain 2, tcyesno.yes. Only the 302 flag
             // is expected, as no format or length moves.
             field().nDomainIndex = 2;
             field().bDefault = field().bMandatoryInput = true;
         },
         [] { return field().sDefaultValue == "tcyesno.yes"; }, false, true},
        {"S3 S7 linked format and display length",
         [] {
             field().nDomainIndex = 3;
             field().bLinkDisplFormatToDomain = field().bLinkMaxDisplLenToDomain = true;
         },
         [] { return field().sDisplayFormat == "ZZ9" && field().iMaxDispLen == 3; }, true, false},
        {"S3 the length of a linked format is the server's",
         [] {
             // Only the format is linked here, so the field length of 3 comes from the server's
             // answer for ZZ9.
             field().nDomainIndex = 3;
             field().bLinkDisplFormatToDomain = true;
         },
         [] { return field().iFieldLength == 3; }, true, false},
        {"S4 computed length", [] { field().iMaxDispLen = 12; }, [] { return field().iFieldLength == 12; },
         true, false},
        {"S5 linked input length",
         [] {
             field().bLinkMaxInpLenToDomain = true;
             gaDomains[1].iMaxInpLen = 30;
         },
         [] { return field().iMaxInpLen == 30; }, true, false},
        {"S6 linked display length of a string",
         [] {
             // A string takes its linked length from the domain's iMaxDispLen, here 25.
             field().bLinkMaxDisplLenToDomain = true;
             gaDomains[1].iMaxDispLen = 25;
         },
         [] { return field().iMaxDispLen == 25; }, true, false},
        {"a field that matches its domain", [] {}, [] { return true; }, false, false},
        {"a domain that gives no values syncs nothing",
         [] {
             // All three links are on, yet XX, 12 and 7 must survive. The field length stays 0
             // too, although the same 12 gives a length of 12 in the S4 case.
             gaDomains[1].lDataType = -1;  // the server does not know it
             gaDomains[1].bGivesValues = false;
             field().sDisplayFormat = "XX";
             field().iMaxDispLen = 12;
             field().bLinkDisplFormatToDomain = field().bLinkMaxDisplLenToDomain = true;
             field().bLinkMaxInpLenToDomain = true;
             field().iMaxInpLen = 7;
         },
         [] {
             return field().sDisplayFormat == "XX" && field().iMaxDispLen == 12 && field().iMaxInpLen == 7 &&
                    field().iFieldLength == 0;
         },
         false, false},
    };
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.arrange();
        gDD_SyncFieldsWithDomains();
        EXPECT_TRUE(c.holds());
        EXPECT_EQ(field().bChanged301, c.changed301);
        EXPECT_EQ(field().bChanged302, c.changed302);
        EXPECT_EQ(field().bChanged, c.changed301 || c.changed302);
        EXPECT_EQ(gbModified, c.changed301 || c.changed302);
    }
}

}  // namespace

namespace {

// What the picker keeps to take from a domain that stood unread at the Add leaves out each part the user
// set in the property window meanwhile: the rest is taken once the domain is read.
TEST_F(Upgrade, APartTheUserSetWhileTheDomainStoodUnreadIsNotDerivedOverIt) {
    struct Case {
        const char* name;
        std::function<void()> choose;  // in the property window
        std::function<bool()> holds;   // after the domain is read and the save derived the rest
    };
    const QList<Case> cases = {
        {"control", [] { field().lControl = 2; },
         [] { return field().lControl == 2 && field().iMaxDispLen == 4 && field().iMaxInpLen == 0; }},
        {"maximum display length",
         [] {
             // The link is switched off along with the new length. The 9 then stays, while the
             // control and the yes value are still taken from the domain.
             field().bLinkMaxDisplLenToDomain = false;
             field().iMaxDispLen = 9;
         },
         [] { return field().lControl == 1 && field().iYesValue == 1 && field().iMaxDispLen == 9; }},
        {"display format", [] { field().sDisplayFormat = "X"; },
         [] { return field().lControl == 1 && field().sDisplayFormat == "X" && field().iMaxDispLen == 4; }},
        {"nothing", [] {}, [] { return field().lControl == 1 && field().iMaxDispLen == 4; }},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Taken anew in each round, after reset(), because that reassigns gaDomains and a
        // reference from an earlier round could dangle.
        DomainDefinition& flag = gaDomains[2];
        flag.sDomain = "tcyesno";
        flag.lDataType = 0;  // unread: its read failed
        flag.bGivesValues = false;
        field().nDomainIndex = 2;
        // Start values that differ from the derived ones: the domain later gives control 1 and
        // display length 4, so a skipped derivation shows.
        field().lControl = 0;
        field().iMaxDispLen = field().iMaxInpLen = 1;
        // With the domain unread, this call only leaves its kind in nPendingDerivation for the
        // later derivation to pick up.
        gDD_DeriveFromDomain(1, domain_derivation::kPicked);
        ASSERT_EQ(field().nPendingDerivation, domain_derivation::kPicked);
        ASSERT_EQ(field().lControl, 0) << "nothing is taken from an unread domain";
        // This has to be a copy: field() returns a reference, and through it the state before the
        // user's choice would be lost once choose() runs.
        const FieldDefinition shown = field();
        c.choose();
        // Must come between the choice and the pending derivation, which would otherwise overwrite
        // what the user set.
        gDD_KeepUsersChoices(1, shown);
        // The save's read again answers.
        flag.lDataType = 7;
        flag.bGivesValues = flag.bConstantsLoaded = true;
        flag.iMaxDispLen = 4;
        gDD_DerivePendingFromDomains();
        EXPECT_TRUE(c.holds());
        // The pending mark is cleared even when a part was left out, so a later save does not
        // derive over the user's choice.
        EXPECT_EQ(field().nPendingDerivation, domain_derivation::kNone);
        EXPECT_TRUE(gbModified);
    }
}

}  // namespace
