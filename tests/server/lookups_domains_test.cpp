// The domain table, table-field data, domain data with display lengths and enumeration constants,
// against the demo server.
#include <cmath>

#include "../server/zint_testing.h"
#include "lookups_fixture.h"
#include "server/mod_Enumerate_Fill.h"
#include "server/mod_External_Actions.h"

namespace {

using namespace lookupstest;

// The set text of a one-argument set call.
QString setOf(const QString& call) {
    return call.mid(call.indexOf('"') + 1, call.size() - call.indexOf('"') - 3);
}

class DomainsTest : public LookupsTest {
  protected:
    void SetUp() override {
        LookupsTest::SetUp();
        gaDataTypes.resize(15);
        for (int t = 1; t < 15; ++t) gaDataTypes[t].sDescription = QString("Type %1").arg(t);
    }
    FieldDefinition& field(int index, const QString& name) {
        if (gaFields.size() <= size_t(index)) gaFields.resize(index + 1);
        giNrOfFields = std::max<int16_t>(giNrOfFields, int16_t(index));
        FieldDefinition& f = gaFields[index];
        f.lFieldId = int16_t(index);
        f.sFieldName = name;
        return f;
    }
    // count entries of the given names in turn, each a separate entry even when the names repeat.
    void domainEntries(int count, const QStringList& names) {
        gaDomains.assign(count + 1, DomainDefinition{});
        giNrOfDomains = giDomainsUBound = int16_t(count);
        for (int i = 1; i <= count; ++i) gaDomains[i].sDomain = names[(i - 1) % names.size()];
    }
};

TEST_F(DomainsTest, FindOrAddTrimsComparesExactlyAndGrowsByFive) {
    EXPECT_EQ(gCALV_lFindOrAddDomain(" tcamnt "), 1);
    EXPECT_EQ(giDomainsUBound, 5);
    EXPECT_EQ(gCALV_lFindOrAddDomain("tcamnt"), 1);
    EXPECT_EQ(gCALV_lFindOrAddDomain("TCAMNT"), 2);  // case counts
    EXPECT_EQ(gCALV_lFindOrAddDomain(""), 3);        // any name, the empty one too
    addDomains({"a", "b", "c"});
    EXPECT_EQ(giNrOfDomains, 6);
    EXPECT_EQ(giDomainsUBound, 10);
    EXPECT_EQ(gaDomains.size(), 11u);
    EXPECT_EQ(gaDomains[6].lDataType, 0);

    FieldDefinition& f = field(1, "tcdem001.pric");
    f.nDomainIndex = 1;
    EXPECT_EQ(gCALV_iRefreshDomainIndex(1, "tcamnt"), 1);
    EXPECT_EQ(gCALV_iRefreshDomainIndex(1, "tcamnt  "), 1);  // misses the quick check, finds the entry
    EXPECT_EQ(gCALV_iRefreshDomainIndex(1, "b"), 5);
    EXPECT_EQ(f.nDomainIndex, 5);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(DomainsTest, DomainBatchesHold64RecordsAndReadEveryColumn) {
    domainEntries(65, {"tcamnt", "tcitem", "tctext", "tcstat", "tcdate"});
    EXPECT_EQ(gCALV_FillDomains(), DesignRead::Whole);
    const QStringList sent = callsOf("get.domains");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(setOf(sent[0]).size(), 64 * 63);
    EXPECT_EQ(setOf(sent[1]).size(), 63);
    const DomainDefinition& amount = gaDomains[1];
    EXPECT_EQ(amount.lDataType, 4);
    EXPECT_EQ(amount.sDataTypeDesc, "Type 4");
    EXPECT_EQ(amount.sDisplayFormat, "ZZZ,ZZZ,ZZ9.99");
    EXPECT_EQ(amount.nDigb, 9);
    EXPECT_EQ(amount.nDiga, 2);
    EXPECT_EQ(amount.nDisplayFieldLength, 14);
    EXPECT_EQ(amount.iMaxDispLen, 9);
    EXPECT_EQ(amount.iMaxInpLen, 2);
    EXPECT_TRUE(gaDomains[2].bSegmented);
    EXPECT_EQ(gaDomains[2].iMaxDispLen, 16);  // type 6 without a format: its length
    EXPECT_EQ(gaDomains[3].iMaxDispLen, 50);  // type 10
    EXPECT_EQ(gaDomains[3].sDisplayFormat, "");
    EXPECT_EQ(gaDomains[4].nNrOfConstants, 3);
    EXPECT_EQ(gaDomains[5].iMaxDispLen, 10);  // type 9 with a format: its display length
    EXPECT_EQ(gaDomains[61].lDataType, 4);    // in the second batch

    calls.clear();
    (void)gCALV_FillDomains();  // all loaded: no call
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(DomainsTest, AnUnknownDomainIsReportedAndCountsAsLoaded) {
    addDomains({"tcnothing", "tczone", "tcyeno"});
    giEnumBatchSize = 68;
    (void)gCALV_FillDomains();
    ASSERT_EQ(shown, QStringList{"3/11 \"tcnothing\""});
    EXPECT_EQ(gaDomains[1].lDataType, -1);
    EXPECT_EQ(gaDomains[1].iMaxDispLen, 0);
    EXPECT_EQ(gaDomains[2].nNrOfConstants, 68);  // 75 capped at the batch size
    EXPECT_TRUE(gaDomains[3].bIsCheckBox);
    (void)gCALV_FillDomains();
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(DomainsTest, DisplayLengthOfFields) {
    addDomains({"tcamnt", "tcitem", "tcdate"});
    (void)gCALV_FillDomains();
    struct Case {
        int16_t domain, control, maxDisp, maxInp;
        QString format;
        bool linked;
        int16_t length;
    };
    const QList<Case> cases = {
        {1, 4, 9, 2, "", false, 20},                // a picture, whatever its domain
        {1, 0, 0, 2, "", false, 4},                 // decimal: 1 + 2 + 1
        {1, 0, 9, 2, "", false, 12},                // 9 + 2 + 1
        {2, 0, 16, 16, "", false, 16},              // plain
        {2, 0, 16, 16, "XX", true, 0},              // linked text format: the domain's display length
        {3, 0, 10, 0, "DD-MM-YYYY", true, 10},      // linked: zarn.format of the format
        {1, 0, 9, 2, "ZZZ,ZZZ,ZZ9.99", false, 14},  // own format
    };
    for (int i = 0; i < cases.size(); ++i) {
        FieldDefinition& f = field(i + 1, "tcdem001.x");
        const Case& c = cases[i];
        f.sDomainPackage = "tc";
        f.nDomainIndex = c.domain;
        f.lControl = c.control;
        f.iMaxDispLen = c.maxDisp;
        f.iMaxInpLen = c.maxInp;
        f.sDisplayFormat = c.format;
        f.bLinkDisplFormatToDomain = c.linked;
    }
    field(8, "label.only").iFieldLength = 33;  // no domain package: left alone
    (void)gCALV_FillDomains();
    for (int i = 0; i < cases.size(); ++i) EXPECT_EQ(gaFields[i + 1].iFieldLength, cases[i].length) << i;
    EXPECT_EQ(gaFields[8].iFieldLength, 33);
}

TEST_F(DomainsTest, TableFieldDataBatchesHold60RecordsAndRegisterTheDomains) {
    gsMainTablePackage = "tc";
    gsMainTableModule = "dem";
    gsMainTableNumber = QString("001");
    for (int i = 1; i <= 64; ++i) field(i, "tcdem001.item");  // 61 of them are asked
    field(2, "tcdem001.stat");
    field(3, "grp.desc");
    field(4, "tcdem001.grp");
    field(5, "tcdem001.this.name.is.too.long");  // wider than the field name column: never sent
    gaFields[6].bTableFieldChecked = true;
    gaFields[7].lFieldId = -1;
    EXPECT_EQ(gCALV_FillTableFieldData().read, DesignRead::Whole);
    const QStringList sent = callsOf("get.tablefield.set");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].startsWith("get.tablefield.set(\"tc\",\"dem\",\"001\",\"tcdem001item"));
    EXPECT_EQ(setOf(sent[0].mid(sent[0].indexOf("\"001\",") + 5)).size(), 60 * 67);

    EXPECT_TRUE(gaFields[1].bIsTableField);
    EXPECT_TRUE(gaFields[1].bTableMandatory);
    EXPECT_EQ(gaFields[1].sDomainCode, "item");
    EXPECT_EQ(gaDomains[gaFields[1].nDomainIndex].sDomain, "tcitem");
    EXPECT_EQ(gaFields[2].sTableDefault, "tcstat.open");
    EXPECT_TRUE(gaFields[3].bTableFieldChecked);
    EXPECT_FALSE(gaFields[3].bIsTableField);
    EXPECT_EQ(gaFields[3].nDomainIndex, 0);
    EXPECT_TRUE(gaFields[4].bTableRef);
    EXPECT_FALSE(gaFields[5].bTableFieldChecked);
    EXPECT_FALSE(gaFields[6].bIsTableField);  // already checked: not asked
    EXPECT_FALSE(gaFields[7].bTableFieldChecked);
    EXPECT_TRUE(gaFields[64].bIsTableField);
}

TEST_F(DomainsTest, EnumerationBatchesAreCutByTheNextRequestsLength) {
    struct Case {
        int16_t third;
        int calls;
    };
    for (const Case c : {Case{5, 2}, Case{4, 1}}) {
        domainEntries(3, {"tcstat", "tczone", "tcprio"});
        const int16_t counts[] = {2, 60, c.third};
        for (int i = 1; i <= 3; ++i) {
            gaDomains[i].lDataType = 7;
            gaDomains[i].nNrOfConstants = counts[i - 1];
        }
        calls.clear();
        (void)gCALV_FillEnumSets();
        const QStringList sent = callsOf("get.enum.set");
        ASSERT_EQ(sent.size(), c.calls) << c.third;
        EXPECT_EQ(setOf(sent[0]).size(), c.calls == 2 ? 3754 : 3754 + 257);
        EXPECT_EQ(gaDomains[1].asConstantName[1], "tcstat.open");
        EXPECT_EQ(gaDomains[1].asConstantDesc[1], "Open");
        EXPECT_EQ(gaDomains[3].asConstantName[1], gaDomains[3].asConstantDesc[1]);  // no description
        EXPECT_TRUE(gaDomains[3].bConstantsLoaded);
    }
}

TEST_F(DomainsTest, EnumerationConstantsOutsideTheArraysAreSkipped) {
    addDomains({"tcstat", "tcyeno"});
    (void)gCALV_FillDomains();
    (void)gCALV_FillEnumSets();
    EXPECT_EQ(gaDomains[2].nYesValue, 1);
    EXPECT_EQ(gaDomains[2].asConstantName[1], "tcyeno.yes");

    // A server that answers a value the arrays cannot hold.
    gaDomains[1].bConstantsLoaded = false;
    gaDomains[1].nNrOfConstants = 2;
    gaDomains[1].asConstantName = {};
    const QString reply =
        "tcstat        "
        "  0"
        " 200" +
        QString("far").leftJustified(15) + "Far" + QChar(1) + "   1" + QString("open").leftJustified(15) +
        "Open" + QChar(1);
    control(devserver::control::addFault("get.enum.set", 1, devserver::FaultKind::ReturnCall,
                                         "get.enum.set(\"" + reply + "\")"));
    (void)gCALV_FillEnumSets();
    const DomainDefinition& d = gaDomains[1];
    EXPECT_TRUE(d.bConstantsLoaded);
    EXPECT_EQ(d.asConstantName[1], "tcstat.open");
    for (const QString& name : d.asConstantName) EXPECT_FALSE(name.endsWith(".far"));
}

// The call that failed and what the server said, as the mark of a failed design read holds them.
QString failedRead() {
    const std::optional<DesignReadFailure>& failure = gCALV_DesignReadFailure();
    return failure ? failure->call + ": " + failure->said : QString();
}

TEST_F(DomainsTest, FailedSetCallsLeaveTheEntriesMissingAndMarkTheDesignRead) {
    addDomains({"tcstat", "tcamnt"});
    failNext("get.domains");
    EXPECT_EQ(gCALV_FillDomains(), DesignRead::Failed);
    EXPECT_EQ(gaDomains[1].lDataType, 0);
    EXPECT_EQ(gCALV_FillDomains(), DesignRead::Whole);
    EXPECT_EQ(gaDomains[1].lDataType, 7);
    // The first failure stays marked, also when the look-up asked again with success.
    EXPECT_EQ(failedRead().left(QString("get.domains: server error").size()), "get.domains: server error");
    gCALV_ClearDesignReadFailure();

    // A failed enumeration fetch is told by the call's own box alone (the server's message for it says
    // that the editor stops, which it does not), marked, and the editor goes on.
    shown.clear();
    failNext("get.enum.set");
    EXPECT_EQ(gCALV_FillEnumSets(), DesignRead::Failed);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(gaDomains[1].bConstantsLoaded);
    EXPECT_TRUE(gaDomains[1].asConstantName[1].isEmpty());
    EXPECT_TRUE(failedRead().startsWith("get.enum.set: server error"));
    gCALV_ClearDesignReadFailure();

    field(1, "tcdem001.item");
    failNext("get.tablefield.set");
    EXPECT_EQ(gCALV_FillTableFieldData().read, DesignRead::Failed);
    EXPECT_FALSE(gaFields[1].bTableFieldChecked);  // not read from the echoed request
    EXPECT_TRUE(failedRead().startsWith("get.tablefield.set: server error"));
}

}  // namespace

namespace {

// A domain whose values no field can take is kept as one the server does not know (no field is synced
// to it) and told by name, with the values; the domains beside it in the batch load as before.
TEST_F(DomainsTest, ADomainWithValuesNoFieldCanTakeGivesNoValuesAndIsTold) {
    struct Case {
        const char* sql;
        const char* domain;
        const char* told;
    };
    const Case cases[] = {
        {"UPDATE qxlmd400 SET leng = -5 WHERE cpac = 'tc' AND cdom = 'dsca'", "tcdsca", "(leng = -5)"},
        {"UPDATE qxlmd400 SET digb = -1, diga = -2 WHERE cpac = 'tc' AND cdom = 'amnt'", "tcamnt",
         "(digb = -1, diga = -2)"},
        {"UPDATE qxlmd400 SET difl = -3 WHERE cpac = 'tc' AND cdom = 'item'", "tcitem", "(difl = -3)"},
        // Per data type, a value its fields take as a length that would leave them no character.
        {"UPDATE qxlmd400 SET leng = 0 WHERE cpac = 'tc' AND cdom = 'dsca'", "tcdsca", "(leng = 0)"},
        {"UPDATE qxlmd400 SET digb = 0 WHERE cpac = 'tc' AND cdom = 'perc'", "tcperc", "(digb = 0)"},
        {"UPDATE qxlmd400 SET difl = 0 WHERE cpac = 'tc' AND cdom = 'seqn'", "tcseqn", "(difl = 0)"},
        {"UPDATE qxlmd400 SET leng = 0, difl = 0 WHERE cpac = 'tc' AND cdom = 'time'", "tctime",
         "(leng = 0, difl = 0)"},
        {"UPDATE qxlmd400 SET leng = 0 WHERE cpac = 'tc' AND cdom = 'stat'", "tcstat", "(leng = 0)"},
        {"UPDATE qxlmd400 SET difo = 'XXX', difl = 0 WHERE cpac = 'tc' AND cdom = 'props'", "tcprops",
         "(difl = 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        db.exec(c.sql);
        domainEntries(3, {"tcname", c.domain, "tcnothing"});
        dialogs().expectBox(QString("The data dictionary holds domain ") + c.domain +
                                " with values no field can take " + c.told +
                                ".\r\nThe fields of this domain keep their own display format and lengths. "
                                "Correct the domain in the data dictionary and open the form again.",
                            platform::BoxStyle::Exclamation, "Calvoro", platform::Ok);
        shown.clear();
        (void)gCALV_FillDomains();
        dialogs().verifyAllShown();
        EXPECT_EQ(domainGivingValuesAt(2), nullptr);
        EXPECT_FALSE(gCALV_bIsUnknownDomain(2));  // not refused as unknown where a paste refuses those
        EXPECT_NE(domainGivingValuesAt(1), nullptr);
        EXPECT_EQ(gaDomains[1].lDataType, 11);
        EXPECT_EQ(domainGivingValuesAt(3), nullptr);  // unknown: its own box
        EXPECT_EQ(shown, QStringList{"3/11 \"tcnothing\""});
        // Answered, it is not asked again; nor is the look-up a failed read.
        calls.clear();
        (void)gCALV_FillDomains();
        EXPECT_TRUE(callsOf("get.domains").isEmpty());
        EXPECT_FALSE(gCALV_DesignReadFailure());
    }
}

// A display format that a field takes from its domain and that the store's check of the field refuses
// (every save runs it): a character beyond ASCII or a control character. The domain gives no values, and
// its box names the value and why; a multi-line text, which takes no display format, gives its values
// whatever its format holds.
TEST_F(DomainsTest, ADisplayFormatTheStoreRefusesInAFieldGivesNoValues) {
    struct Case {
        const char* set;
        const char* domain;
        const char* told;
    };
    const Case cases[] = {
        {"difo = 'äöü€'", "tcamnt",
         "(difo = äöü€, which holds the character U+00E4, where only ASCII is accepted)"},
        {"difo = 'DD' || char(9) || 'MM'", "tcdate",
         "(difo = DD\tMM, which holds the control character U+0009)"},
        // A text takes the format too, where it has one.
        {"difo = 'é', difl = 1", "tcname",
         "(difo = é, which holds the character U+00E9, where only ASCII is accepted)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        db.exec(
            QString("UPDATE qxlmd400 SET %1 WHERE cpac = 'tc' AND 'tc' || cdom = '%2'").arg(c.set, c.domain));
        domainEntries(2, {"tcperc", c.domain});
        dialogs().expectBox(QString("The data dictionary holds domain ") + c.domain +
                                " with values no field can take " + QString::fromUtf8(c.told) +
                                ".\r\nThe fields of this domain keep their own display format and lengths. "
                                "Correct the domain in the data dictionary and open the form again.",
                            platform::BoxStyle::Exclamation, "Calvoro", platform::Ok);
        EXPECT_EQ(gCALV_FillDomains(), DesignRead::Whole);
        dialogs().verifyAllShown();
        EXPECT_NE(domainGivingValuesAt(1), nullptr);
        EXPECT_EQ(domainGivingValuesAt(2), nullptr);
        EXPECT_FALSE(gCALV_DesignReadFailure());
    }
    db.exec("UPDATE qxlmd400 SET difo = 'äöü€' WHERE cpac = 'tc' AND cdom = 'text'");
    domainEntries(1, {"tctext"});
    EXPECT_EQ(gCALV_FillDomains(), DesignRead::Whole);
    EXPECT_NE(domainGivingValuesAt(1), nullptr);
    EXPECT_EQ(gaDomains[1].sDisplayFormat, "");
}

// The look-up of domains holds only a domain's format to the store's check: every length a domain can
// carry fits the places a field stores its lengths in, the field length of a decimal (digits before and
// after its separator, and the separator) too.
TEST_F(DomainsTest, EveryLengthADomainCarriesFitsAFieldsLengths) {
    int longest = 0;
    for (const char* column : {"digb", "diga", "leng", "difl"})
        longest = std::max(longest, gZGLOB_ColumnWidth("domainset", column, 0, false));
    ASSERT_GT(longest, 0);
    const qint64 largest = 2 * (qint64(std::pow(10, longest)) - 1) + 1;
    for (const char* column : {"maxd", "maxi", "flen"})
        EXPECT_GT(qint64(std::pow(10, gZGLOB_ColumnWidth("qxlmd301", column, 0, false))), largest) << column;
}

// The display length of a format goes into the design: a call that fails, or an answer that is no
// length, marks the design read as failed with what the server said, and is asked again.
TEST_F(DomainsTest, AFormatLengthTheServerDoesNotGiveMarksTheDesignRead) {
    struct Case {
        devserver::FaultKind kind;
        const char* value;
        const char* marked;
    };
    // A display length is a whole number above 0: none of 0, of nothing, or of a fraction is a length.
    const Case cases[] = {
        {devserver::FaultKind::Error, "8", "zarn.format: server error 8"},
        {devserver::FaultKind::ReturnValue, "-1", "zarn.format: it returned -1"},
        {devserver::FaultKind::ReturnValue, "many", "zarn.format: it returned many"},
        {devserver::FaultKind::ReturnValue, "0", "zarn.format: it returned 0"},
        {devserver::FaultKind::ReturnValue, "", "zarn.format: it returned nothing"},
        {devserver::FaultKind::ReturnValue, "1.5", "zarn.format: it returned 1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        gCALV_ClearDesignReadFailure();
        control(devserver::control::addFault("zarn.format", 1, c.kind, c.value));
        if (c.kind == devserver::FaultKind::ReturnValue)
            dialogs().expectBoxContaining(
                "The server's answer to zarn.format is no answer: " + QString(c.marked).section(": ", 1) +
                    ", where a whole number above 0 is due.",
                platform::Ok);
        EXPECT_EQ(gEXT_AskFormatValue(2, QString("ZZ9.%1").arg(c.value), 0, 0), std::nullopt);
        dialogs().verifyAllShown();
        EXPECT_EQ(failedRead(), c.marked);
        gCALV_ClearDesignReadFailure();
        EXPECT_EQ(gEXT_AskFormatValue(2, QString("ZZ9.%1").arg(c.value), 0, 0),
                  std::optional<int32_t>(4 + int(qstrlen(c.value))));
        EXPECT_FALSE(gCALV_DesignReadFailure());
    }
}

}  // namespace

namespace {

// Every domain of the demo dictionary, of each data type 1 to 14, gives values: a text, a multi-line text
// and an attachment of length 0 among them, and a decimal with no digits before or after its separator.
TEST_F(DomainsTest, EveryDomainOfTheSeedGivesValues) {
    db.exec("UPDATE qxlmd400 SET digb = 0, diga = 0 WHERE cpac = 'tc' AND cdom = 'rate'");
    const QStringList names = {"tcperc", "tcqty",  "tcseqn", "tcamnt", "tcrate",  "tcitem", "tcdsca",
                               "tcgrp",  "tcwrhs", "tcstat", "tcyeno", "tcprio",  "tczone", "tcprops",
                               "tcdate", "tctext", "tcname", "tctime", "tcstamp", "tcblob"};
    addDomains(names);
    (void)gCALV_FillDomains();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    for (int i = 1; i <= names.size(); ++i)
        EXPECT_NE(domainGivingValuesAt(i), nullptr) << gaDomains[i].sDomain.toStdString();
    QSet<int> types;
    for (int i = 1; i <= names.size(); ++i) types << gaDomains[i].lDataType;
    EXPECT_EQ(types.size(), 14);
}

// A set call that answers 0 but leaves its records as the request it echoes gave no answer: get.domains
// and get.enum.set alike are marked as a failed read naming the call and the first domain it left
// unfilled, with no box of a domain's values; nothing is taken from such a record (no data type, no yes
// value, no constant, not even a blank one), and the domains are asked again.
TEST_F(DomainsTest, RecordsTheServerLeftUnfilledAreAFailedRead) {
    addDomains({"tcname", "tcamnt"});
    control(devserver::control::addFault("get.domains", 1, devserver::FaultKind::ReturnValue, "0"));
    EXPECT_EQ(gCALV_FillDomains(), DesignRead::Failed);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(failedRead(), "get.domains: it answered without filling the record of domain tcname");
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(gaDomains[i].lDataType, 0);
        EXPECT_EQ(domainGivingValuesAt(i), nullptr);
    }
    EXPECT_EQ(gCALV_FillDomains(), DesignRead::Whole) << "the read again is whole, whatever failed before";
    EXPECT_EQ(callsOf("get.domains").size(), 2);
    EXPECT_EQ(gaDomains[2].lDataType, 4);
    EXPECT_NE(domainGivingValuesAt(2), nullptr);

    gCALV_ClearDesignReadFailure();
    addDomains({"tcstat", "tcyeno"});
    (void)gCALV_FillDomains();
    ASSERT_FALSE(gCALV_DesignReadFailure());
    control(devserver::control::addFault("get.enum.set", 1, devserver::FaultKind::ReturnValue, "0"));
    EXPECT_EQ(gCALV_FillEnumSets(), DesignRead::Failed);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(failedRead(), "get.enum.set: it answered without filling the record of domain tcstat");
    const int16_t stat = gCALV_lFindOrAddDomain("tcstat"), yeno = gCALV_lFindOrAddDomain("tcyeno");
    for (const int16_t i : {stat, yeno}) {
        const DomainDefinition& d = gaDomains[size_t(i)];
        EXPECT_FALSE(d.bConstantsLoaded) << d.sDomain.toStdString();
        EXPECT_EQ(d.nYesValue, 0);
        for (const QString& name : d.asConstantName) EXPECT_TRUE(name.isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(gCALV_FillEnumSets(), DesignRead::Whole);
    EXPECT_EQ(callsOf("get.enum.set").size(), 2);
    EXPECT_TRUE(gaDomains[size_t(yeno)].bConstantsLoaded);
    EXPECT_EQ(gaDomains[size_t(yeno)].nYesValue, 1);
    EXPECT_EQ(gaDomains[size_t(yeno)].asConstantName[1], "tcyeno.yes");
}

// An enumeration record left unfilled before one that is filled: the filled one is read where it stands,
// after the whole room of the one before, and only the unfilled domain stays unread.
TEST_F(DomainsTest, AnEnumerationRecordAfterOneLeftUnfilledIsReadWhole) {
    addDomains({"tcstat", "tcyeno"});
    (void)gCALV_FillDomains();
    const int16_t stat = gaDomains[1].nNrOfConstants;
    ASSERT_GT(stat, 0);
    gaDomains[2].nNrOfConstants = 2;
    const QString entry = QString(4 + 15 + 40 + 1, ' ');
    const QString reply = QString("tcstat").leftJustified(14) + "   " + entry.repeated(stat) +
                          QString("tcyeno").leftJustified(14) + "  1" + "   1" +
                          QString("yes").leftJustified(15) + "Yes" + QChar(1) + "   2" +
                          QString("no").leftJustified(15) + "No" + QChar(1);
    control(devserver::control::addFault("get.enum.set", 1, devserver::FaultKind::ReturnCall,
                                         "get.enum.set(\"" + reply + "\")"));
    (void)gCALV_FillEnumSets();
    EXPECT_EQ(failedRead(), "get.enum.set: it answered without filling the record of domain tcstat");
    EXPECT_FALSE(gaDomains[1].bConstantsLoaded);
    EXPECT_TRUE(gaDomains[2].bConstantsLoaded);
    EXPECT_EQ(gaDomains[2].nYesValue, 1);
    EXPECT_EQ(gaDomains[2].asConstantName[1], "tcyeno.yes");
    EXPECT_EQ(gaDomains[2].asConstantDesc[2], "No");
}

// The display length is worked out from nothing that is not there: a field whose domain gives no values
// (unknown, unusable, or unread after a failed read) keeps its own, and so does one whose format's length
// the server could not give.
TEST_F(DomainsTest, AFieldKeepsItsOwnLengthWhereItsDomainOrFormatGivesNone) {
    db.exec("UPDATE qxlmd400 SET leng = -1 WHERE cpac = 'tc' AND cdom = 'rate'");
    addDomains({"tcamnt", "tcnothing", "tcrate"});
    const auto place = [this](int index, int16_t domain, const QString& format) {
        FieldDefinition& f = field(index, "tcdem001.x");
        f.sDomainPackage = "tc";
        f.nDomainIndex = domain;
        f.iMaxDispLen = 9;
        f.iMaxInpLen = 2;
        f.sDisplayFormat = format;
        f.iFieldLength = 14;
    };
    place(1, 1, "");
    failNext("get.domains");
    (void)gCALV_FillDomains();
    EXPECT_EQ(gaFields[1].iFieldLength, 14) << "its domain is unread";
    gCALV_ClearDesignReadFailure();
    place(2, 2, "");
    place(3, 3, "");
    place(4, 1, "ZZZ,ZZZ,ZZ9.999");
    control(devserver::control::addFault("zarn.format", 1, devserver::FaultKind::Error, "8"));
    dialogs().expectBoxContaining("domain tcrate with values no field can take (leng = -1)", platform::Ok);
    (void)gCALV_FillDomains();
    dialogs().verifyAllShown();
    EXPECT_EQ(gaFields[1].iFieldLength, 12) << "its domain is read: 9 + 2 + 1";
    EXPECT_EQ(gaFields[2].iFieldLength, 14) << "unknown";
    EXPECT_EQ(gaFields[3].iFieldLength, 14) << "unusable";
    EXPECT_EQ(gaFields[4].iFieldLength, 14) << "zarn.format failed";
    EXPECT_EQ(failedRead(), "zarn.format: server error 8");
    (void)gCALV_FillDomains();
    EXPECT_EQ(gaFields[4].iFieldLength, 15) << "asked again";
}

}  // namespace
