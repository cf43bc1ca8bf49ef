// The whole alignment run on the stand-in server: what it loads and rebuilds before the placement,
// and the texts a preview fetches.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/mod_Enumerate.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "engine/InProcessAutomation.h"
#include "layout/AlignmentFixture.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "support/DemoForm.h"
#include "support/FakePlatform.h"
#include "support/RecordingAutomation.h"
#include "support/TestDatabase.h"

namespace {

class AlignmentRunTest : public PlatformTest {
  protected:
    // The form builder starts from a fresh run, so the identity follows it.
    void SetUp() override {
        PlatformTest::SetUp();
        setDemoFormIdentity();
        gsUserLanguage = QStringLiteral("2");
        giLengthFactor = 1;
        gZGLOB_InitTableLayouts();
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString&, const QString&, const QString&) {
                shown << QStringLiteral("%1/%2").arg(kind).arg(code);
                return 1;
            });
        auto server = std::make_unique<devserver::InProcessAutomation>(
            db.path(), devserver::ServerOptions{.testMode = true, .headless = true});
        goZarnObject = std::make_unique<fake::RecordingAutomation>(recorded, std::move(server));
    }
    void TearDown() override {
        gGLOB_SetMessageHandler({});
        gZINT_ResetState();
        gCALV_ResetLookupState();
        gENUM_ResetEnums();
        gGLOB_ResetCoreState();
        PlatformTest::TearDown();
    }
    QStringList callsOf(const QString& function) const {
        return recorded.calls.filter(QRegularExpression("^" + QRegularExpression::escape(function) + "\\("));
    }

    FormBuilder b;
    TestDatabase db;
    fake::AutomationScript recorded;
    QStringList shown;
};

TEST_F(AlignmentRunTest, LoadsMissingDomainsAndRebuildsTheLinksBeforeItPlaces) {
    gaDomains.resize(1);
    giNrOfDomains = giDomainsUBound = 0;
    b.field(b.root, F{.ll = 10, .fl = 1, .data = false});
    b.field(b.root, F{.ll = 10, .fl = 1, .data = false});
    // A date field whose domain is registered but not loaded: its length comes from the domain's
    // display format, which only the loaded data type leads to.
    FieldDefinition& date = gaFields[1];
    date.sDomainPackage = QStringLiteral("tc");
    date.sDomainCode = QStringLiteral("date");
    date.nDomainIndex = gCALV_lFindOrAddDomain(QStringLiteral("tcdate"));
    date.sDisplayFormat = QStringLiteral("DD-MM-YYYY");
    date.bLinkDisplFormatToDomain = true;
    // Stale links: the whole run takes the structure from the main window's tree.
    gPTR_Bindings().designTree = &b.tree;
    gaGroups[0].lFirstField = 0;
    gaFields[2].Grpi = 0;

    gALIGN_AlignForm(b.tree);

    EXPECT_EQ(gaDomains[std::size_t(date.nDomainIndex)].lDataType, 9);
    EXPECT_EQ(date.iFieldLength, 10);
    EXPECT_EQ(FormBuilder::pos(1), (Pos{1, 12, 21, 1, 1})) << "placed with the loaded length";
    EXPECT_EQ(gaGroups[0].lFirstField, date.nOmod);
    EXPECT_EQ(gaFields[2].Grpi, gaGroups[0].Grpi);
    EXPECT_EQ(FormBuilder::pos(2).row, 2);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
}

TEST_F(AlignmentRunTest, OnlyAPreviewFetchesMissingLabelAndDataTypeTexts) {
    const QString label = QStringLiteral("tcdem.grp.amounts");
    b.field(b.root, F{.ll = 10, .labelCode = label});
    b.field(b.root, F{.ll = 0, .labelCode = label});  // a zero-length label has no text to fetch
    b.field(b.root, F{.ll = 10, .labelCode = label});
    gaFields[3].sLabelDescSO = QStringLiteral("kept");
    gaDataTypes.assign(7, EnumValue{});
    gaDataTypes[6] = EnumValue{QStringLiteral("string"), QStringLiteral("Alphanumeric"), 6};

    b.align();
    EXPECT_TRUE(callsOf(QStringLiteral("get.label")).isEmpty()) << "only a preview fetches texts";
    EXPECT_TRUE(gaFields[1].sLabelDescSO.isEmpty());
    EXPECT_TRUE(gaDomains[1].sDataTypeDesc.isEmpty());

    gbPreviewRunning = true;
    b.align();
    EXPECT_EQ(callsOf(QStringLiteral("get.label")).size(), 1);
    EXPECT_EQ(gaFields[1].sLabelDescSO.trimmed(), "Amounts");
    EXPECT_EQ(gaFields[1].iLabelLengthSO, 10) << "the developer's label size stays";
    EXPECT_TRUE(gaFields[2].sLabelDescSO.isEmpty());
    EXPECT_EQ(gaFields[3].sLabelDescSO, "kept");
    EXPECT_EQ(gaDomains[1].sDataTypeDesc, "Alphanumeric");
    EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
}

}  // namespace
