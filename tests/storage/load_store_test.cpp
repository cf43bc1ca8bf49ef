// Loading the demo form from the stand-in server and storing it back in one transaction.
#include "design_fixture.h"

#include <QRegularExpression>

#include "engine/Faults.h"

namespace {

using devserver::FaultKind;

class LoadStore : public DesignFixture {
  protected:
    void SetUp() override {
        DesignFixture::SetUp();
        server = &connectInProcess();
    }
    void resetJournal() { server->state().journal.reset(); }
    QStringList batches() const { return callsTo(*server, "execute.hulm.set"); }
    // A store that the server refused and the save command's abort, under the save's undo.
    void failedStore(const QString& box = {}) {
        if (!box.isEmpty()) dialogs().expectBoxContaining(box, platform::Ok);
        gDD_UndoUnlessStored([] {
            EXPECT_FALSE(gDD_StoreDesignDefinitions());
            ASSERT_EQ(gHULM_AbortTransaction(), 0);
        });
    }
    // Field 6 as a new field in a free slot, with a table-field default of its own, linked in right
    // after field 6 so that it stands where its row puts it.
    int addFieldLikeSix() {
        const int index = giNrOfFields + 1;
        FieldDefinition f = gaFields[6];
        f.lFieldId = int16_t(index);
        f.nOmod = 205;
        gaFields[6].lNextField = f.nOmod;
        gaFields[6].bChanged = gaFields[6].bChanged308 = true;
        f.sFieldName = "tcdem001.copy";
        f.bInDatabase = false;
        f.bHas302Record = false;
        f.bTable302Loaded = true;
        f.sDefaultValue = "7";
        f.sNodeKey = gCALV_sFieldKey(index);
        f.bChanged = f.bChanged301 = f.bChanged302 = f.bChanged308 = true;
        gaFields[size_t(index)] = f;
        giNrOfFields = int16_t(index);
        return index;
    }
    // Releases a field or group as the tree's delete leaves it: nothing links to it any more.
    static void releaseLastPicture() {
        gaFields[21].lFieldId = -1;
        gaFields[20].lNextField = 0;
        gaFields[20].bChanged = gaFields[20].bChanged308 = true;
    }
    static void releaseNotesWithItsFields() {
        for (int i = 15; i <= 21; ++i) gaFields[size_t(i)].lFieldId = -1;
        gaGroups[4].Grpi = -1;
        gaGroups[2].lNextGroup = 0;
        gaGroups[2].bChanged = true;
    }
    devserver::Engine* server = nullptr;
};

TEST_F(LoadStore, LoadsTheDemoFormWithItsQueriesSparesAndCommands) {
    resetJournal();
    load();
    EXPECT_EQ(giDefinitionsRevision, 8);
    ASSERT_EQ(giNrOfFields, 21);
    EXPECT_EQ(gaFields.size(), size_t(1 + 50 + 1 + 200)) << "grown to the first id + 50, then 200 spare";
    EXPECT_EQ(gaGroups.size(), size_t(8 + 6 + 100))
        << "8 groups; used counts the 6 non-virtual ones of 1 and up";
    EXPECT_TRUE(gaGroups[0].bInDatabase);
    EXPECT_EQ(gaGroups[8].Grpi, -1);
    EXPECT_EQ(gaFieldOrder.size(), size_t(22));
    for (size_t i = 2; i < gaFieldOrder.size(); ++i)
        EXPECT_LT(gaFieldOrder[i - 1].nOmod, gaFieldOrder[i].nOmod);

    const FieldDefinition& item = gaFields[1];
    EXPECT_EQ(item.sFieldName, "tcdem001.item");
    EXPECT_EQ(item.nOmod, 10);
    EXPECT_TRUE(item.bInDatabase && item.bTable302Loaded && item.bHas302Record);
    // Its row names no domain of its own: it takes that of its table field in the dictionary.
    ASSERT_GT(item.nDomainIndex, 0);
    EXPECT_EQ(gaDomains[size_t(item.nDomainIndex)].sDomain.trimmed(), "tcitem");
    EXPECT_GT(gaFields[12].nDomainIndex, 0);
    EXPECT_EQ(gaFields[8].lFieldId, 8);
    EXPECT_TRUE(gaFields[9].bFollowUp);
    EXPECT_FALSE(gaFields[2].bHas302Record);
    EXPECT_TRUE(gaFields[2].bTable302Loaded);
    EXPECT_EQ(gaFields[3].sDefaultValue, "tcstat.open");
    EXPECT_EQ(gaFields[8].iStoredOmod, 80);

    // Kind 4 is passed over without leaving a gap; links resolve to the field and group slots.
    ASSERT_EQ(gaSpecificCommands.size(), size_t(5));
    EXPECT_EQ(gaSpecificCommands[2].Grpi, 1);
    EXPECT_EQ(gaSpecificCommands[3].lFieldId, 1);
    EXPECT_EQ(gaSpecificCommands[4].nSequenceNumber, 5);
    EXPECT_EQ(gaSpecificCommands[4].lFieldId, 11);
    EXPECT_FALSE(gbReloadFormCommands);

    const QString key = "{'2','tc','7.0 ','b ','dev ','dem','1100m0001'}";
    const QStringList defines = callsTo(*server, "am_define_full_query");
    ASSERT_EQ(defines.size(), 6);
    EXPECT_TRUE(defines[0].contains("\"qxlmd315\",\"qxlmd315._index1 = " + key + "\",\"qxlmd315.grpi\")"));
    EXPECT_TRUE(
        defines[0].contains("(" + QString::number(glQueryObjectSet) + ",\"qxlmd315.grpi, qxlmd315.repe, "));
    EXPECT_TRUE(defines[1].contains(
        "\"qxlmd301, qxlmd308\",\"qxlmd301.cmba REFERS TO qxlmd308 AND qxlmd301._index1 = " + key +
        "\",\"qxlmd301.omod\")"));
    EXPECT_TRUE(defines[2].contains(
        "\"qxlmd302.cpac, qxlmd302.sequ, qxlmd302.za_prop,qxlmd302.inpc,qxlmd302.defa\",\"qxlmd302\""));
    // Each field table read alone as well: the joined query cannot show a row without its partner.
    EXPECT_TRUE(defines[3].contains("\"qxlmd301.sequ\",\"qxlmd301\",\"qxlmd301._index1 = " + key + "\""));
    EXPECT_TRUE(defines[4].contains("\"qxlmd308.grpi\",\"qxlmd308\",\"qxlmd308._index1 = " + key + "\""));
    EXPECT_TRUE(defines[5].contains("\"qxlmd316.btyp, qxlmd316.sern, qxlmd316.mscf, qxlmd316.sequ\""));
    EXPECT_TRUE(messages.contains("4/5 90%"));
    EXPECT_EQ(messages.count("4/5 30%"), 1) << "12 fields to a block: one full block";
}

TEST_F(LoadStore, OneFieldDefaultsAndCommandReload) {
    load();
    resetJournal();
    gaFields[6].bTable302Loaded = false;
    gaFields[6].sInpRefExpr.clear();
    gDD_LoadTable302(6);
    EXPECT_TRUE(gaFields[6].bTable302Loaded);
    EXPECT_FALSE(gaFields[6].sInpRefExpr.isEmpty());
    const QStringList defines = callsTo(*server, "am_define_full_query");
    ASSERT_EQ(defines.size(), 1);
    EXPECT_TRUE(defines[0].contains("'1100m0001',6}\""));

    // Commands edited on the server during the session that name no field, no group or no kind are
    // read again as before: the session's unsaved work must stay storable.
    db.exec(
        "UPDATE qxlmd316 SET sequ = 111 WHERE sern = 5; UPDATE qxlmd316 SET sequ = 9 WHERE sern = 2;"
        "UPDATE qxlmd316 SET btyp = 9 WHERE sern = 1");
    gbReloadFormCommands = true;
    gDD_BindServices();
    gPTR_Bindings().loadSpecificCommands();
    EXPECT_FALSE(gbDefinitionsIncomplete);
    ASSERT_EQ(gaSpecificCommands.size(), size_t(3));
    EXPECT_EQ(gaSpecificCommands[1].nSequenceNumber, 3);
    EXPECT_EQ(gaSpecificCommands[2].nSequenceNumber, 5);
    EXPECT_EQ(gaSpecificCommands[2].lFieldId, 0);

    // A reload after every command was removed on the server leaves only the sentinel.
    db.exec("DELETE FROM qxlmd316");
    gbReloadFormCommands = true;
    gPTR_Bindings().loadSpecificCommands();
    EXPECT_EQ(gaSpecificCommands.size(), size_t(1));
    EXPECT_FALSE(gbReloadFormCommands);
}

// Of the design nothing goes: the one batch holds the header and the record that stamps the form as
// stored by this editor, the first store of the form inserting its stamp and each later one moving it on.
TEST_F(LoadStore, StoreWithoutChangesSendsOnlyTheFormsStampWithTheCommit) {
    load();
    const std::string before = snapshot();
    for (const char* stamp : {"I011000003, \"\"stmp\"\", 1\",1,0)", "\"\"stmp\"\", 2\",1,0)"}) {
        SCOPED_TRACE(stamp);
        resetJournal();
        ASSERT_TRUE(gDD_StoreDesignDefinitions());
        const QStringList sent = batches();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent[0].endsWith(stamp)) << sent[0].toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(callsTo(*server, "am_open_object_set").size(), 6);
        EXPECT_EQ(callsTo(*server, "am_close_object_set").size(), 6);
    }
}

TEST_F(LoadStore, AChangeSendsExactlyItsRecordsAndLoadsBackTheSame) {
    load();
    gaFields[6].iFieldXPos = 44;
    gaFields[6].bChanged = gaFields[6].bChanged301 = true;
    gaGroups[2].iGroupWidth = 3;
    gaGroups[2].bChanged = true;
    gaSpecificCommands[1].nCommandType = 1;
    gaSpecificCommands[1].bChanged = true;
    resetJournal();
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    const QStringList sent = batches();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].count("\"\"sequ\"\", "), 2) << "field 6 in qxlmd301 and the command's link";
    EXPECT_EQ(sent[0].count("\"\"grpi\"\", "), 1);
    EXPECT_EQ(sent[0].count("\"\"xpos\"\", 44"), 1);
    EXPECT_EQ(sent[0].count("\"\"ctrl\"\""), 0) << "qxlmd308 was not changed";
    EXPECT_EQ(giDefinitionsRevision, 8);
    EXPECT_FALSE(gaFields[6].bChanged || gaFields[6].bChanged301 || gaGroups[2].bChanged);
    EXPECT_EQ(gaFields[6].iStoredFieldXPos, 44);
    EXPECT_EQ(gaGroups[2].iStoredGroupWidth, 3);

    const std::string stored = snapshot();
    load();
    EXPECT_EQ(snapshot(), stored);
    EXPECT_EQ(gaFields[6].iFieldXPos, 44);
}

// The status bar follows a store of many fields by its percentage: each value is shown once, in
// order, up to 100%, however many fields share it.
TEST_F(LoadStore, TheStoreShowsEachPercentOnceUpToAHundred) {
    load();
    // Slots without a node are passed over by the store but count for its progress.
    if (gaFields.size() < 301) gaFields.resize(301);
    giNrOfFields = 300;
    messages.clear();
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    QStringList expected;
    for (int percent = 0; percent <= 100; ++percent) expected << QStringLiteral("4/10 %1%").arg(percent);
    EXPECT_EQ(messages.filter(QRegularExpression("^4/10 \\d+%$")), expected);
}

TEST_F(LoadStore, InsertsDeletesAndReusedSlotsRoundTrip) {
    load();
    const int added = addFieldLikeSix();
    releaseNotesWithItsFields();
    // Slot 2 reused for a new field: its old default record goes, a new one comes.
    gaFields[2].bRemove302 = true;
    gaFields[2].sDefaultValue = "dflt";
    gaFields[2].bDefault = true;
    gaFields[2].bChanged = gaFields[2].bChanged301 = gaFields[2].bChanged302 = true;
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    EXPECT_TRUE(gaFields[added].bInDatabase && gaFields[added].bHas302Record);
    EXPECT_FALSE(gaFields[21].bInDatabase);
    EXPECT_FALSE(gaGroups[4].bInDatabase);
    EXPECT_TRUE(gaFields[2].bHas302Record);

    const std::string expected = snapshot();
    // The new field's table field is no column of the dictionary: the load tells it. Its order number
    // 205 stands between field 6's 60 and the next field's 70: the load tells the one the next save
    // gives it.
    dialogs().expectBoxContaining("tcdem001.copy", platform::Ok);
    dialogs().expectBoxContaining("qxlmd301 sequ 22 omod = 205 becomes 65", platform::Ok);
    load();
    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(gaFields[21].lFieldId, -1);
    EXPECT_EQ(gaGroups[4].Grpi, -1);
    EXPECT_EQ(gaFields[added].sDefaultValue, "7");
    EXPECT_EQ(gaFields[2].sInpRefExpr, QString()) << "the reused slot's new record, not the old one";
}

TEST_F(LoadStore, AFailedCommitAbortsRestoresTheFlagsAndTheNextStoreResends) {
    load();
    const std::string original = snapshot();
    const int added = addFieldLikeSix();
    releaseLastPicture();
    gaFields[6].iFieldXPos = 50;
    gaFields[6].bChanged = gaFields[6].bChanged308 = gaFields[6].bChanged301 = true;
    const std::string edited = snapshot();

    failAt("execute.hulm.set", FaultKind::ReturnValue, "3");
    failedStore("HUlm error occurred : 3");
    EXPECT_FALSE(gaFields[added].bInDatabase);
    EXPECT_FALSE(gaFields[added].bHas302Record) << "no update of a default record that was never written";
    EXPECT_TRUE(gaFields[21].bInDatabase);
    EXPECT_TRUE(gaFields[6].bChanged301) << "change flags stay for the next store";
    EXPECT_EQ(snapshot(), edited);

    // Nothing of the failed store reached the database.
    std::vector<FieldDefinition> fields = gaFields;
    std::vector<GroupDefinition> groups = gaGroups;
    const int16_t count = giNrOfFields;
    load();
    EXPECT_EQ(snapshot(), original);

    gaFields = fields;
    gaGroups = groups;
    giNrOfFields = count;
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    const std::string stored = snapshot();
    dialogs().expectBoxContaining("tcdem001.copy", platform::Ok);
    dialogs().expectBoxContaining("qxlmd301 sequ 22 omod = 205 becomes 65", platform::Ok);
    load();
    EXPECT_EQ(snapshot(), stored);
    EXPECT_EQ(gaFields[6].iFieldXPos, 50);
    EXPECT_EQ(gaFields[added].sFieldName, "tcdem001.copy");
}

// A call whose answer goes into the design that fails after the load (the domain of a field added
// since) is asked again by the store. While it fails, the store writes nothing, names the call and what
// the server said now, and leaves the mark for the next store; once the server answers, the store
// writes the design.
TEST_F(LoadStore, AReadOfTheDesignThatFailedAfterTheLoadIsAskedAgainByTheStore) {
    load();
    ASSERT_FALSE(gbDefinitionsIncomplete);
    gaFields[6].iFieldXPos = 50;
    gaFields[6].bChanged = gaFields[6].bChanged301 = true;
    const int16_t perc = gCALV_lFindOrAddDomain("tcperc");
    failAt("get.domains", FaultKind::ReturnValue, "2");
    (void)gCALV_FillDomains();
    ASSERT_TRUE(gCALV_DesignReadFailure());

    failAt("get.domains", FaultKind::ReturnValue, "3");
    dialogs().expectBox(
        "The form tcdem1100m0001 is not saved: the server failed get.domains (it returned 3), a call whose "
        "answer goes into the design.\r\nNothing was stored. Your changes are kept in the editor: save "
        "again once the server answers that call.",
        platform::BoxStyle::Critical, "Calvoro", platform::Ok);
    const std::string edited = snapshot();
    resetJournal();
    failedStore();
    dialogs().verifyAllShown();
    EXPECT_TRUE(batches().isEmpty()) << "nothing was sent";
    EXPECT_EQ(snapshot(), edited);
    EXPECT_EQ(gaDomains[size_t(perc)].lDataType, 0);
    ASSERT_TRUE(gCALV_DesignReadFailure());
    EXPECT_EQ(gCALV_DesignReadFailure()->said, "it returned 3");

    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    EXPECT_FALSE(gCALV_DesignReadFailure());
    EXPECT_EQ(gaDomains[size_t(perc)].lDataType, 1);
    load();
    EXPECT_EQ(gaFields[6].iFieldXPos, 50);
}

TEST_F(LoadStore, DoubleQuotesSurviveEveryRoundTrip) {
    load();
    gaFields[6].sLanguageUnitExpression = "say \"hi\" \"\"";
    gaFields[6].sDisplayFormat = "\"Z\"9";
    gaFields[6].bLinkDisplFormatToDomain = false;
    gaFields[6].bChanged = gaFields[6].bChanged301 = true;
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    for (int round = 0; round < 2; ++round) {
        load();
        EXPECT_EQ(gaFields[6].sLanguageUnitExpression, "say \"hi\" \"\"");
        EXPECT_EQ(gaFields[6].sDisplayFormat, "\"Z\"9");
        gaFields[6].bChanged = gaFields[6].bChanged301 = true;
        ASSERT_TRUE(gDD_StoreDesignDefinitions());
    }
}

TEST_F(LoadStore, TheLoadHandsDomainsAndTableFieldsToTheLookUps) {
    resetJournal();
    load();
    // Every domain a field names is registered and its data fetched; the table fields are fetched
    // before the domains.
    ASSERT_GT(gaFields[12].nDomainIndex, 0);
    const DomainDefinition& domain = gaDomains[size_t(gaFields[12].nDomainIndex)];
    EXPECT_EQ(domain.sDomain, gaFields[12].sDomainPackage + gaFields[12].sDomainCode);
    EXPECT_GT(domain.lDataType, 0);
    QStringList lookups;
    for (const auto& entry : server->state().journal.entries())
        if (entry.callText.startsWith("get.tablefield.set(") || entry.callText.startsWith("get.domains("))
            lookups << entry.callText.section('(', 0, 0);
    ASSERT_FALSE(lookups.isEmpty());
    EXPECT_EQ(lookups.first(), "get.tablefield.set");
    EXPECT_EQ(lookups.last(), "get.domains");
    EXPECT_GT(giEnumBatchSize, 0);
}

TEST_F(LoadStore, AValueTooLargeForItsColumnOpensNoSet) {
    load();
    gaGroups[2].bChanged = true;
    gaGroups[2].sLabelCode = QString(1100, 'x');  // wider than its column, too large for a batch record
    resetJournal();
    failedStore("holds GroupHeader = xxx");
    EXPECT_TRUE(callsTo(*server, "am_open_object_set").isEmpty());
    EXPECT_TRUE(callsTo(*server, "am_close_object_set").isEmpty());
    EXPECT_TRUE(batches().isEmpty());
    EXPECT_TRUE(gaGroups[2].bChanged);
}

TEST_F(LoadStore, WideCharacterSetsWriteDefaultsDirectly) {
    load();
    giLengthFactor = 2;
    const int added = addFieldLikeSix();
    gaFields[6].sInpRefExpr = "changed";
    gaFields[6].bChanged = gaFields[6].bChanged302 = true;
    resetJournal();
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    EXPECT_EQ(callsTo(*server, "insert.qxlmd302").size(), 1);
    EXPECT_EQ(callsTo(*server, "update.qxlmd302.hulm").size(), 1);
    EXPECT_EQ(batches().size(), 3) << "a flush before each direct write, then the commit";
    EXPECT_TRUE(gaFields[added].bHas302Record);
}

TEST_F(LoadStore, DocumentationOfReleasedFieldsIsDeletedWithTheCommit) {
    load();
    gaFields[1].bDocuChecked = gaFields[1].bDocuAvailable = true;
    gCALV_ReleaseRecord("field", 1);
    gaFields[1].sNodeKey = gCALV_sFieldKey(1);
    ASSERT_FALSE(gCALV_DocuDeletesDue().isEmpty());
    resetJournal();
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    EXPECT_TRUE(gCALV_DocuDeletesDue().isEmpty());
    const QStringList sent = batches();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains("dem1100m0001tcdem001.item")) << sent[0].toStdString();
}

}  // namespace

namespace {

class LoadStoreForms : public DesignFixture {
  protected:
    void SetUp() override {
        DesignFixture::SetUp();
        connectInProcess();
    }
};

TEST_F(LoadStoreForms, AFormWithoutRowsGetsAVirtualRootAndSpareSlots) {
    gsFormCode = "1999m0001";
    load();
    EXPECT_EQ(giDefinitionsRevision, 8);
    EXPECT_EQ(gaGroups.size(), size_t(101));
    EXPECT_TRUE(gaGroups[0].bVirtualGroup);
    EXPECT_FALSE(gaGroups[0].bInDatabase);
    EXPECT_EQ(gaGroups[0].Grpi, 1);
    EXPECT_EQ(gaGroups[100].Grpi, -1);
    EXPECT_EQ(gaFields.size(), size_t(201));
    EXPECT_EQ(gaFields[200].lFieldId, -1);
    EXPECT_EQ(giNrOfFields, 0);
    EXPECT_EQ(gaFieldOrder.size(), size_t(1));
    EXPECT_EQ(gaSpecificCommands.size(), size_t(1));
}

// Older revisions are read, upgraded, stored as revision 8 and read back as stored.
TEST_F(LoadStoreForms, OlderRevisionsAreUpgradedAndStoredAsTheCurrentOne) {
    const struct {
        const char* form;
        int revision;
    } cases[] = {{"1501m0001", 1}, {"1504m0001", 4}, {"1505m0001", 5}, {"1507m0001", 7}, {"1509m0001", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        gsFormCode = c.form;
        gHULM_ResetState();
        openQuerySet();
        // The label-only mark of a table field is refused at the load, with a box.
        if (c.revision == 7)
            dialogs().expectBoxContaining("tcdem001.dsca has Label-Only property set", platform::Ok);
        load();
        EXPECT_EQ(giDefinitionsRevision, c.revision);
        if (c.revision > 8) continue;
        gbModified = false;
        gDD_SyncFieldsWithDomains();
        gDD_UpgradeGroups();
        gDD_UpgradeFields();
        EXPECT_TRUE(gbModified);
        EXPECT_TRUE(gaGroups[0].bChanged);
        ASSERT_TRUE(gDD_StoreDesignDefinitions());
        EXPECT_EQ(giDefinitionsRevision, 8);
        const std::string stored = snapshot();
        load();
        EXPECT_EQ(giDefinitionsRevision, 8);
        if (c.revision < 5) {
            EXPECT_EQ(gaGroups[0].lGroupLevel, -8);
        }
        EXPECT_EQ(snapshot(), stored);
    }
}

}  // namespace
