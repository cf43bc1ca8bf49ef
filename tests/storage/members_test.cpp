// Every member of every design record, walked through its member table: a distinct value in each stored
// member goes through the store to the stand-in server and comes back with the next load, and the dump
// writes each dumped member as the record holds it.
#include "design_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <set>

#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Global_Log.h"

namespace {

// The width of a column as the layouts catalogue it: a text set into it must fit.
int widthOf(const char* table, const char* column) {
    for (const TableLayout& layout : gZGLOB_LayoutCatalogue())
        if (layout.name == QLatin1String(table))
            for (const LayoutColumn& c : layout.columns)
                if (c.name == QLatin1String(column)) return c.length;
    return 0;
}

// A number that fits the column's width and read range, distinct per call, and never a value that a
// conversion reads as another (0, -1, 32).
qint64 distinctNumber(const MemberColumn& column, int& serial) {
    const int width = widthOf(column.table, column.column);
    ++serial;
    if (column.width == ReadWidth::Bits8 || width <= 3) return 200 + serial % 50;
    return width >= 5 ? 20000 + serial : 2000 + serial;
}

template <class Record>
bool isWalked(const RecordMember<Record>& member) {
    for (const MemberColumn& c : member.columns)
        if (c.stored() && c.written && c.read && !c.key) return true;
    return false;
}

// Gives every stored member that the record text writes and the load reads a value it did not hold.
template <class Record>
void setDistinctValues(Record& record, int& serial) {
    for (const RecordMember<Record>& member : gCALV_Members<Record>()) {
        if (!isWalked(member)) continue;
        const MemberColumn& column = member.columns[0];
        switch (member.type()) {
            case MemberType::Bool:
                ASSERT_TRUE(gCALV_SetMemberNumber(member, record, gCALV_MemberNumber(member, record) == 0));
                break;
            case MemberType::Text: {
                const int width = widthOf(column.table, column.column);
                ASSERT_GE(width, 1) << member.name;
                const QString text = (QStringLiteral("v") + QString::number(++serial, 36)).right(width);
                ASSERT_TRUE(gCALV_SetMemberText(member, record, text));
                break;
            }
            default:
                ASSERT_TRUE(gCALV_SetMemberNumber(member, record, distinctNumber(column, serial)))
                    << member.name;
        }
    }
}

// The links of the changed records lead to rows that are loaded, each to another than it did, and
// the records around them are relinked to agree, so that every record stands where its row puts it
// and the design loads whole. The group is virtual in the first round (its bool flipped) and real in
// the second: first it holds the run of field 5 beside the form's groups, then it stands under group 6
// holding the virtual group 8 (field 5) and group 4. The field hangs under field 7, then under field 8.
void linkToLoadedRows(GroupDefinition& g, FieldDefinition& f, SpecificCommandDefinition& c, bool second) {
    ASSERT_EQ(g.bVirtualGroup, !second);
    auto group = [](int grpi, int pare, int prev, int next, int chld, int fld1) {
        GroupDefinition& r = gaGroups[size_t(grpi - 1)];
        r.lParentGroup = int16_t(pare);
        r.lPreviousGroup = int16_t(prev);
        r.lNextGroup = int16_t(next);
        r.lChildGroup = int16_t(chld);
        r.lFirstField = int16_t(fld1);
        r.bChanged = true;
    };
    auto field = [](int sequ, int grpi, int pare, int next, int chld) {
        FieldDefinition& r = gaFields[size_t(sequ)];
        r.Grpi = int16_t(grpi);
        r.lParentField = int16_t(pare);
        r.lNextField = int16_t(next);
        r.lChildField = int16_t(chld);
        r.bChanged = r.bChanged308 = true;
    };
    const int omod = f.nOmod;
    gaGroups[0].lChildGroup = 2;
    gaGroups[0].bChanged = true;
    if (!second) {
        group(2, 1, 0, 3, 0, 10);
        group(3, 1, 2, 4, 0, 50);  // virtual: the run of field 5
        group(4, 1, 3, 6, 0, 70);
        group(6, 1, 4, 5, 7, 0);
        group(5, 1, 6, 0, 0, 150);
        field(5, 3, 0, 0, 0);
        field(7, 4, 0, 80, omod);
        field(6, 4, 70, 100, 90);
        field(10, 4, 70, 0, 0);
        field(9, 4, omod, 0, 0);
        field(8, 4, 0, 0, 0);
    } else {
        group(2, 1, 0, 6, 0, 10);
        group(6, 1, 2, 5, 7, 0);
        group(7, 6, 0, 3, 0, 110);
        group(3, 6, 7, 0, 8, 0);
        group(8, 3, 0, 4, 0, 50);  // virtual: the run of field 5
        group(4, 3, 8, 0, 0, 70);
        group(5, 1, 6, 0, 0, 150);
        field(5, 8, 0, 0, 0);
        field(7, 4, 0, 80, 0);
        field(8, 4, 0, 0, omod);
        field(6, 4, 80, 90, 100);
        field(9, 4, 80, 0, 0);
        field(10, 4, omod, 0, 0);
    }
    c.lLinkId = second ? 200 : 190;
}

// What a member holds after the round trip: the value set, except where a conversion says otherwise.
template <class Record>
QString expectedAfterReload(const RecordMember<Record>& member, const Record& set, const Record& fresh) {
    const QString name = QLatin1String(member.name);
    if constexpr (std::is_same_v<Record, FieldDefinition>) {
        if (name == "iElement" && set.bMultiCurrency) return QStringLiteral("1");
        if (name == "sZoomToParallelMenus") return QStringLiteral("1");
        if (name == "sDefaultValue" && !set.bDefault) return gCALV_MemberText(member, fresh);
    }
    return gCALV_MemberText(member, set);
}

// overrides: what members that the load derives from others hold after it.
template <class Record>
void expectRoundTrip(const Record& reloaded, const Record& set,
                     const QHash<QString, QString>& overrides = {}) {
    for (const RecordMember<Record>& member : gCALV_Members<Record>()) {
        if (!isWalked(member)) continue;
        const QString expected =
            overrides.value(QLatin1String(member.name), expectedAfterReload(member, set, Record{}));
        EXPECT_EQ(gCALV_MemberText(member, reloaded), expected) << member.name;
    }
}

class RecordMembers : public DesignFixture {
  protected:
    void SetUp() override {
        DesignFixture::SetUp();
        connectInProcess();
        ASSERT_TRUE(logDir.isValid());
        ASSERT_TRUE(QDir(logDir.path()).mkdir("log"));
        gsBaseDir = logDir.path();
        gbLogging = true;
        gbNewLog = true;
        gGLOB_WriteLog("start");
        gbNewLog = false;
    }
    void TearDown() override {
        gbLogging = false;
        gGLOB_ResetLog();
        DesignFixture::TearDown();
    }
    // The dump lines of one record, "name = value", of every load in order.
    QStringList dumpEntry(const QString& arrayName, int index) const {
        QFile file(logDir.path() + "/log/OmbrelEd.txt");
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QString prefix = "\t" + arrayName + "(" + QString::number(index) + ").";
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split("\r\n"))
            if (line.startsWith(prefix)) lines << line.mid(prefix.size());
        return lines;
    }
    QTemporaryDir logDir;
};

// Each member row names a distinct member; the static_asserts beside the tables count the structs'
// members independently, so these rows are all of them.
TEST_F(RecordMembers, EveryMemberHasExactlyOneRow) {
    auto check = [](auto rows, std::size_t count) {
        EXPECT_EQ(rows.size(), count);
        std::set<QString> names;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(names.insert(QLatin1String(rows[i].name)).second) << rows[i].name;
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(rows[i].pointer, rows[j].pointer) << rows[i].name;
        }
    };
    check(gCALV_Members<GroupDefinition>(), gCALV_MemberCount<GroupDefinition>);
    check(gCALV_Members<FieldDefinition>(), gCALV_MemberCount<FieldDefinition>);
    check(gCALV_Members<SpecificCommandDefinition>(), gCALV_MemberCount<SpecificCommandDefinition>);
    // Of the stored members only the keys and the server's command text do not go both ways.
    QStringList oneWay;
    auto collect = [&](auto rows) {
        for (const auto& row : rows)
            if (row.isStored() && !isWalked(row)) oneWay << QLatin1String(row.name);
    };
    collect(gCALV_Members<GroupDefinition>());
    collect(gCALV_Members<FieldDefinition>());
    collect(gCALV_Members<SpecificCommandDefinition>());
    EXPECT_EQ(oneWay, (QStringList{"Grpi", "lFieldId", "nSequenceNumber", "sSpecificCommand"}));
    // The dump writes 16 group, 47 field and 7 form-command members.
    EXPECT_EQ(gCALV_DumpedMembers<GroupDefinition>().size(), 16u);
    EXPECT_EQ(gCALV_DumpedMembers<FieldDefinition>().size(), 47u);
    EXPECT_EQ(gCALV_DumpedMembers<SpecificCommandDefinition>().size(), 7u);
}

TEST_F(RecordMembers, EveryStoredMemberSurvivesStoreAndLoadAndIsDumped) {
    // Two rounds, so that the members that decide how another is stored take both values.
    for (const bool multiCurrency : {false, true}) {
        SCOPED_TRACE(multiCurrency ? "multi-currency, no default" : "element, default");
        // The first round stores group 8 with no run of fields in any chain: each load after it says
        // that the next save removes its row.
        if (multiCurrency) dialogs().expectBoxContaining("qxlmd315 grpi 8 is removed", platform::Ok);
        load();
        const int groupSlot = 2;
        const int fieldIndex = 6;
        ASSERT_TRUE(gaFields[fieldIndex].bHas302Record);
        ASSERT_GE(gaSpecificCommands.size(), 2u);
        int serial = multiCurrency ? 50 : 0;

        GroupDefinition& g = gaGroups[groupSlot];
        setDistinctValues(g, serial);
        g.bChanged = true;

        FieldDefinition& f = gaFields[fieldIndex];
        setDistinctValues(f, serial);
        f.bMultiCurrency = multiCurrency;
        f.bDefault = !multiCurrency;
        f.bIsTableField = false;  // so that its own domain is written
        // A domain the server knows, from another field; none in the second round.
        f.sDomainPackage.clear();
        f.sDomainCode.clear();
        for (int i = 1; i <= giNrOfFields && !multiCurrency; ++i)
            if (!gaFields[i].sDomainPackage.isEmpty() && gaFields[i].sDomainCode != f.sDomainCode &&
                i != fieldIndex) {
                f.sDomainPackage = gaFields[i].sDomainPackage;
                f.sDomainCode = gaFields[i].sDomainCode;
                break;
            }
        f.bChanged = f.bChanged301 = f.bChanged302 = f.bChanged308 = true;

        // A command of the kind "field" keeps its place in the array whatever it links to.
        SpecificCommandDefinition& c = gaSpecificCommands[1];
        setDistinctValues(c, serial);
        c.nCommandType = 3;
        c.bChanged = true;
        linkToLoadedRows(g, f, c, multiCurrency);

        const GroupDefinition setGroup = g;
        const FieldDefinition setField = f;
        const SpecificCommandDefinition setCommand = c;
        ASSERT_TRUE(gDD_StoreDesignDefinitions());

        if (!multiCurrency) dialogs().expectBoxContaining("qxlmd315 grpi 8 is removed", platform::Ok);
        // The field's order number stands out of the tree's order: the load tells the one the next save
        // gives it.
        if (multiCurrency)
            dialogs().expectBoxContaining("qxlmd301 sequ 6 omod = 20080 becomes", platform::Ok);
        load();
        dialogs().verifyAllShown();
        expectRoundTrip(gaGroups[groupSlot], setGroup);
        // The load computes the length of a field with a domain from its domain.
        QHash<QString, QString> derived;
        if (!setField.sDomainPackage.isEmpty())
            derived.insert("iFieldLength", QString::number(gCALV_iComputeFieldLength(fieldIndex)));
        expectRoundTrip(gaFields[fieldIndex], setField, derived);
        const SpecificCommandDefinition* reloaded = nullptr;
        for (const SpecificCommandDefinition& command : gaSpecificCommands)
            if (command.bInDatabase && command.nSequenceNumber == setCommand.nSequenceNumber)
                reloaded = &command;
        ASSERT_NE(reloaded, nullptr);
        expectRoundTrip(*reloaded, setCommand);
        // The stored copies took what was read.
        EXPECT_EQ(gaGroups[groupSlot].iStoredParentGroup, setGroup.lParentGroup);
        EXPECT_EQ(gaFields[fieldIndex].iStoredColumnId, setField.iColumnId);
        EXPECT_EQ(reloaded->lStoredLinkId, setCommand.lLinkId);
    }

    // The last load's dump: each dumped member of each record, in dump order, as the record holds it.
    auto expectDump = [&](const auto& record, const QString& arrayName, int index, auto members) {
        QStringList expected;
        for (const auto* member : members)
            expected << QLatin1String(member->name) + " = " + gCALV_MemberText(*member, record);
        const QStringList lines = dumpEntry(arrayName, index);
        ASSERT_GE(lines.size(), expected.size());
        EXPECT_EQ(lines.mid(lines.size() - expected.size()), expected);
    };
    expectDump(gaGroups[2], "gaGroups", 2, gCALV_DumpedMembers<GroupDefinition>());
    expectDump(gaFields[6], "gaFields", 6, gCALV_DumpedMembers<FieldDefinition>());
    expectDump(gaSpecificCommands[1], "gaSpecificCommands", 1,
               gCALV_DumpedMembers<SpecificCommandDefinition>());
}

}  // namespace
