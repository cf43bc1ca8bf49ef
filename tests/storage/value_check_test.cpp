// The check of a record's values against its columns: the demo form's own records pass it, and the
// store refuses a record that fails it before anything reaches the server, naming node, property and
// value.
#include "design_fixture.h"

#include <functional>

#include "server/mod_DesignDefinitions_Check.h"

namespace {

// Each test starts with the design loaded from an in-process server, and the steps of SetUp depend
// on their order: the base fixture first, then the connection, then the load that reads through
// it. An incomplete load ends the set-up with a fatal failure. The server member only points at an
// engine that connectInProcess returned by reference.
class ValueCheck : public DesignFixture {
  protected:
    void SetUp() override {
        DesignFixture::SetUp();
        server = &connectInProcess();
        load();
        ASSERT_FALSE(gbDefinitionsIncomplete);
    }
    devserver::Engine* server = nullptr;
};

TEST_F(ValueCheck, EveryRecordOfTheDemoFormPasses) {
    ValueFault fault;
    for (const GroupDefinition& g : gaGroups) {
        // A Grpi of -1 marks a slot without a live group; the store test below leaves such slots
        // unflagged by the same sign.
        if (g.Grpi == -1) continue;
        EXPECT_TRUE(gDD_CheckValues(g, fault)) << (fault.property + " " + fault.why).toStdString();
    }
    // Fields count from 1 up to and including giNrOfFields, so element 0 is never checked.
    for (int i = 1; i <= giNrOfFields; ++i) {
        if (gaFields[size_t(i)].lFieldId == -1) continue;
        EXPECT_TRUE(gDD_CheckValues(gaFields[size_t(i)], fault))
            << i << (fault.property + " " + fault.why).toStdString();
    }
    for (size_t i = 1; i < gaSpecificCommands.size(); ++i)
        EXPECT_TRUE(gDD_CheckValues(gaSpecificCommands[i], fault))
            << (fault.property + " " + fault.why).toStdString();
}

// A design checked before the start-up registered the layouts is held to the widths of its member rows.
TEST_F(ValueCheck, WithoutARegisteredLayoutTheMemberRowsWidthHolds) {
    // This empties a global that later tests share, so the test ends by registering the layouts
    // again; the EXPECT macros don't return early, so a failed one still gets there.
    gcolTableIndex.clear();
    FieldDefinition f = gaFields[1];
    ValueFault fault;
    f.sLabelCode = QString(34, 'l');
    EXPECT_TRUE(gDD_CheckValues(f, fault));
    f.sLabelCode = QString(35, 'l');
    EXPECT_FALSE(gDD_CheckValues(f, fault));
    EXPECT_EQ(fault.why, "is longer than the 34 characters of qxlmd301.labl");
    f = gaFields[1];
    // The minus sign takes a place too: -1000 has four digits but needs five places.
    f.iLabelLengthSO = -1000;
    EXPECT_FALSE(gDD_CheckValues(f, fault));
    EXPECT_EQ(fault.why, "does not fit the 4 places of qxlmd308.llso");
    gZGLOB_InitTableLayouts();
}

TEST_F(ValueCheck, TheStoreRefusesABadValueBeforeAnyServerCall) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* box;
    };
    // Each box text is only a part of the prompt, enough to pin the property, the value or the
    // reason.
    const Case cases[] = {
        {"control past a byte", [] { gaFields[1].lControl = 999; },
         "field \"tcdem001.item\" (f_1) holds Control type = 999, which qxlmd308.ctrl cannot keep"},
        {"yes value below a byte", [] { gaFields[2].iYesValue = -1; }, "holds Yes Value = -1"},
        {"label length too wide", [] { gaFields[1].iLabelLengthSO = -32768; },
         "Label Length SO = -32768, which does not fit the 4 places of qxlmd308.llso"},
        {"group width too wide", [] { gaGroups[1].iGroupWidth = 32767; },
         "holds New Page/Groups beside eachother = 32767"},
        {"NUL in a field name", [] { gaFields[1].sFieldName = QString("tc") + QChar(0); }, "FieldName = tc"},
        {"euro sign in a field name", [] { gaFields[1].sFieldName = QString::fromUtf8("tc\u20ac"); },
         "U+20AC, where only ASCII"},
        {"DEL in a label code", [] { gaFields[1].sLabelCode = QString("tc") + QChar(127); },
         "holds the control character U+007F"},
        {"label code too wide", [] { gaFields[1].sLabelCode = QString(35, 'l'); },
         "the 34 characters of qxlmd301.labl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading afresh removes what the previous case spoiled, and the snapshot has to be taken
        // before this case spoils its own record.
        load();
        const std::string stored = snapshot();
        c.spoil();
        // Every live record is flagged, so the spoiled one counts as changed whichever case is
        // running.
        for (GroupDefinition& g : gaGroups) g.bChanged = g.Grpi != -1;
        for (int i = 1; i <= giNrOfFields; ++i)
            gaFields[size_t(i)].bChanged = gaFields[size_t(i)].bChanged301 = gaFields[size_t(i)].bChanged308 =
                true;
        // The journal is emptied after the load, so that an entry found later can only come from
        // the store.
        server->state().journal.reset();
        dialogs().expectBoxContaining(c.box, platform::Ok);
        EXPECT_FALSE(gDD_StoreDesignDefinitions());
        dialogs().verifyAllShown();
        EXPECT_TRUE(server->state().journal.entries().empty()) << "nothing was sent";
        // What the server holds is what the load reads: the form as it was.
        load();
        EXPECT_EQ(snapshot(), stored);
    }
}

}  // namespace
