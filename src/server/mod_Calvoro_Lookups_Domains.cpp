// The domain table and the batched look-ups of table-field data, domain data and enumeration
// constants of mod_Calvoro.
#include <algorithm>
#include <limits>

#include "core/FixedText.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_ZarnInterface_Quoting.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_Calvoro_Lookups_Batch.h"
#include "server/mod_DesignDefinitions_Check.h"
#include "server/mod_Enumerate_Fill.h"
#include "server/mod_External.h"
#include "server/mod_External_Actions.h"
#include "server/mod_External_Texts.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"

int16_t giEnumBatchSize = 0;

using namespace lookups;

namespace {

const QString kTableFieldSet = QStringLiteral("tabelveldset");
const QString kDomainSet = QStringLiteral("domainset");
const QString kEnumSet = QStringLiteral("enum set");
const QString kEnumDescs = QStringLiteral("enum descs");
constexpr int16_t kUnknownDomain = -1;
// The data type given to a domain whose values no field can take: it is no type, and not 0, which
// would ask for the domain again at every look-up.
constexpr int16_t kUnusableDomain = -2;
constexpr int16_t kPictureControl = 4;
constexpr int16_t kPictureLength = 20;
constexpr int16_t kTextDisplayLength = 50;
constexpr int16_t kEnumerationType = 7;
constexpr int16_t kMultiLineTextType = 10;
constexpr int kDomainGrowth = 5;
constexpr int kTableNameLength = 8;

QString columnAt(const QString& layout, const char* column, const QString& buffer, int32_t& position) {
    const QString value = gZGLOB_GetColumnValueAt(layout, QLatin1String(column), buffer, position);
    return value.isNull() ? QStringLiteral("") : value;
}

int32_t lastIndexOf(std::size_t arraySize, int32_t count) {
    return std::min<int32_t>(count, int32_t(arraySize) - 1);
}

int16_t enumBatchSize() {
    // Before the design load has computed it, the layout gives it all the same.
    return giEnumBatchSize > 0 ? giEnumBatchSize : gCALV_iEnumBatchSizeOfLayout();
}

DomainDefinition* domainOfField(const FieldDefinition& field) {
    if (field.nDomainIndex < 1 || field.nDomainIndex > giNrOfDomains) return nullptr;
    return domainAt(field.nDomainIndex);
}

// ---- Table-field data ----

bool fieldNeedsTableData(int32_t index) {
    const FieldDefinition& f = gaFields[size_t(index)];
    return f.lFieldId > 0 && !f.bTableFieldChecked;
}

// The table name and the column name of the field without the point between them, as a record of the
// set's length; nothing for a name wider than the set's column.
std::optional<QString> tableFieldRequest(int32_t index, int32_t nameWidth, int32_t length) {
    const QStringView name = gaFields[size_t(index)].sFieldName;
    const QStringView table = name.left(kTableNameLength);
    const QStringView column =
        name.size() > kTableNameLength ? name.mid(kTableNameLength + 1) : QStringView();
    if (!fixedtext::fitsWidth(table.size() + column.size(), nameWidth)) return std::nullopt;
    // Made in one piece, in the room of the set's record: a load asks for every field of the form.
    QString record;
    record.reserve(length);
    record.append(table).append(column);
    return fixedtext::fit(std::move(record), length);
}

// A field named as one table field: "tcdem001.pric". A label-only field's name is no such name, nor
// are the names a one-view form gives its from, to and yes-no fields after a table field
// ("tcdem001.pric.f"), whose domain is their own.
bool namesATableField(const QString& fieldName) {
    constexpr qsizetype kColumnStart = kTableNameLength + 1;
    return gCALV_bIsTableFieldName(fieldName) && fieldName.indexOf(QLatin1Char('.'), kColumnStart) < 0;
}

void mCALV_ParseTableFieldData(const QString& reply, const QList<int32_t>& entries, TextPool& texts,
                               QStringList& notHeld) {
    SetRecord r(kTableFieldSet);
    const int pacd = r.column("pacd"), cdom = r.column("cdom"), mand = r.column("mand"),
              pcrf = r.column("pcrf"), nrel = r.column("nrel"), iniv = r.column("iniv");
    walkRecords(reply, entries, recordLength(kTableFieldSet), [&](int32_t index, const QString& record) {
        FieldDefinition& f = gaFields[size_t(index)];
        const int32_t next = r.decode(record);
        f.bTableFieldChecked = true;
        if (r.view(pacd).isEmpty()) {
            f.bIsTableField = false;
            if (namesATableField(f.sFieldName)) notHeld.append(f.sFieldName);
            return next;
        }
        f.bIsTableField = true;
        f.sDomainPackage = r.text(pacd, texts);
        f.sDomainCode = r.text(cdom, texts);
        f.bTableMandatory = integerOf(r.view(mand)) == 1;
        f.bTableRef = !r.view(pcrf).isEmpty();
        f.nTableNrOfElements = integerOf(r.view(nrel));
        f.sTableDefault = r.text(iniv, texts);
        f.nDomainIndex = gCALV_lFindOrAddDomain(f.sDomainPackage + f.sDomainCode);
        return next;
    });
}

// ---- Domain data ----

bool domainNeedsData(int32_t index) {
    return gaDomains[size_t(index)].lDataType == 0;
}

std::optional<QString> domainRequest(int32_t index) {
    const QString& name = gaDomains[size_t(index)].sDomain;
    if (!fixedtext::fitsWidth(name.size(), width(kDomainSet, "pacd"))) return std::nullopt;
    return fixedtext::fit(name, recordLength(kDomainSet));
}

void setInputLengths(DomainDefinition& d) {
    d.iMaxDispLen = 0;
    d.iMaxInpLen = 0;
    switch (d.lDataType) {
        case 1:
        case 2:
        case 3:
            d.iMaxDispLen = d.iMaxInpLen = d.nDigb;
            break;
        case 4:
        case 5:
            d.iMaxDispLen = d.nDigb;
            d.iMaxInpLen = d.nDiga;
            break;
        case 6:
        case 9:
        case 11:
        case 12:
            d.iMaxDispLen = d.sDisplayFormat.trimmed().isEmpty() ? d.nLeng : d.nDisplayFieldLength;
            d.iMaxInpLen = d.nLeng;
            break;
        case 7:
        case 8:
            d.iMaxDispLen = d.nLeng;
            break;
        case 10:
            d.iMaxDispLen = kTextDisplayLength;
            d.sDisplayFormat.clear();
            break;
        default:
            break;
    }
}

// Set while gCALV_FillDomainsQuietly runs.
bool quietFill = false;

constexpr int16_t kLastDataType = 14;

// Why the store would refuse a field that holds the display format; empty when it would not. The check is
// the store's own (gDD_CheckValues), so that a domain gives no format that makes every save fail.
QString formatRefusedInAField(const QString& format) {
    FieldDefinition probe;
    probe.sDisplayFormat = format;
    const MemberFilter<FieldDefinition> formatOnly = [](const RecordMember<FieldDefinition>& m) {
        return m.pointer == MemberPointer<FieldDefinition>(&FieldDefinition::sDisplayFormat);
    };
    ValueFault fault;
    return gDD_CheckValues(probe, fault, formatOnly) ? QString() : fault.why;
}

// Which values of a domain's record leave a field of its data type nothing it can take, each as "column
// = value"; none when a field can take them all. This is the one place that decides it, per data type
// (docs/databases.md gives the table):
// - every type: the data type is one of the server's (1 to 14; -1, a domain the server does not know, is
//   told apart by the caller), and no length or count of digits is negative;
// - a whole number (1 to 3) takes its lengths from digb, and its linked display length from difl: neither
//   may be 0;
// - a date or time (9, 12) takes its input length from leng and its linked display length from difl;
// - a string, an enumeration or a set (6, 7, 8, 11) takes its lengths from leng, and with a display
//   format from difl;
// - a decimal (4, 5) counts its digits before and after the separator from 0, and a multi-line text (10)
//   takes a length of 0 as no limit; the types without a field of their own (13, 14) take nothing;
// - the display format, which a field of every type but the multi-line text takes, passes the store's
//   check of the field's format (formatRefusedInAField), told with why it does not. The lengths need no
//   such check: the domain set carries them in three digits, and a field stores its lengths in four.
QStringList impossibleValues(const DomainDefinition& d, const std::function<QString(const char*)>& read) {
    QStringList bad;
    const auto tell = [&](const char* column, const QString& why = {}) {
        bad.append(QLatin1String(column) + QStringLiteral(" = ") + read(column).trimmed() +
                   (why.isEmpty() ? QString() : QStringLiteral(", which ") + why));
    };
    if (d.lDataType < 1 || d.lDataType > kLastDataType) {
        tell("dtyp");
        return bad;
    }
    const auto notNegative = [&](const char* column, int16_t value) {
        if (value < 0) tell(column);
    };
    notNegative("leng", d.nLeng);
    notNegative("digb", d.nDigb);
    notNegative("diga", d.nDiga);
    notNegative("difl", d.nDisplayFieldLength);
    const auto notZero = [&](const char* column, int16_t value) {
        if (value == 0) tell(column);
    };
    const bool formatted = !d.sDisplayFormat.trimmed().isEmpty();
    switch (d.lDataType) {
        case 1:
        case 2:
        case 3:
            notZero("digb", d.nDigb);
            notZero("difl", d.nDisplayFieldLength);
            break;
        case 9:
        case 12:
            notZero("leng", d.nLeng);
            notZero("difl", d.nDisplayFieldLength);
            break;
        case 6:
        case 7:
        case 8:
        case 11:
            notZero("leng", d.nLeng);
            if (formatted) notZero("difl", d.nDisplayFieldLength);
            break;
        default:
            break;
    }
    if (d.lDataType != kMultiLineTextType)
        if (const QString why = formatRefusedInAField(d.sDisplayFormat); !why.isEmpty()) tell("difo", why);
    return bad;
}

// Such a domain is kept as one that gives no values: each field of it keeps every value of its own.
// Told with its name and the values, also where an unknown domain is not.
void refuseImpossibleDomain(DomainDefinition& d, const QStringList& bad) {
    gGLOB_WriteLog(QStringLiteral("Domain not used, its values no field can take: ") + d.sDomain +
                   QStringLiteral(" (") + bad.join(QStringLiteral(", ")) + QLatin1Char(')'));
    d.lDataType = kUnusableDomain;
    platform::dialogs().messageBox(
        QStringLiteral("The data dictionary holds domain ") + d.sDomain +
            QStringLiteral(" with values no field can take (") + bad.join(QStringLiteral(", ")) +
            QStringLiteral(").\r\nThe fields of this domain keep their own display format and lengths. "
                           "Correct the domain in the data dictionary and open the form again."),
        platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
}

// Takes one record of the domain set into its entry, and decides there whether the domain gives a field
// values. A record the server left unfilled (no data type at all, as in the request it echoes) is no
// answer, and the domain stays unread.
void takeDomainRecord(SetRecord& r, DomainDefinition& d, const QString& record, UnfilledRecords& unfilled) {
    r.decode(record);
    const auto read = [&](const char* column) { return r.text(r.column(column)); };
    if (!unfilled.filled(r.view(r.column("dtyp")), d.sDomain)) return;
    d.lDataType = integerOf(read("dtyp"));
    d.bIsCheckBox = integerOf(read("chkb")) == 1;
    d.sDisplayFormat = read("difo");
    d.nDigb = integerOf(read("digb"));
    d.nDiga = integerOf(read("diga"));
    d.nLeng = integerOf(read("leng"));
    d.nDisplayFieldLength = integerOf(read("difl"));
    d.bSegmented = integerOf(read("segm")) == 1;
    d.nNrOfConstants = std::clamp<int16_t>(integerOf(read("ncns")), 0, enumBatchSize());
    d.bGivesValues = false;
    if (d.lDataType == kUnknownDomain) {
        if (!quietFill) gGLOB_ShowMessage(3, 11, 48, gZINT_QuoteString(d.sDomain), QString(), QString());
    } else if (const QStringList bad = impossibleValues(d, read); !bad.isEmpty()) {
        refuseImpossibleDomain(d, bad);
    } else {
        d.bGivesValues = true;
        if (std::size_t(d.lDataType) < gaDataTypes.size())
            d.sDataTypeDesc = gaDataTypes[size_t(d.lDataType)].sDescription;
    }
    setInputLengths(d);
}

// Every record of the domain set has the same length, so the reply is read at a fixed stride.
void mCALV_ParseDomains(const QString& reply, const QList<int32_t>& entries) {
    SetRecord r(kDomainSet);
    const int32_t length = recordLength(kDomainSet);
    UnfilledRecords unfilled(QStringLiteral("get.domains"));
    for (qsizetype k = 0; k < entries.size(); ++k)
        takeDomainRecord(r, gaDomains[size_t(entries[k])], reply.mid(k * length, length), unfilled);
    unfilled.tell();
}

// ---- Enumeration constants ----

bool domainNeedsConstants(int32_t index) {
    const DomainDefinition& d = gaDomains[size_t(index)];
    return !d.sDomain.isEmpty() && d.lDataType == kEnumerationType && !d.bConstantsLoaded;
}

int32_t enumHeaderLength() {
    return width(kEnumSet, "cpac") + width(kEnumSet, "cdom") + width(kEnumSet, "yesv");
}

int32_t enumEntryLength() {
    return width(kEnumSet, "cnst") + width(kEnumSet, "ctnm") + width(kEnumSet, "edes") + 1;
}

// The domain's package and code, each at its column of the header, then room for the rest of the
// header and for each constant the domain has. The package is the first characters of the domain's
// name, as many as its column holds, and the code the rest; nothing for a code wider than its column.
std::optional<QString> enumRequest(int32_t index) {
    const DomainDefinition& d = gaDomains[size_t(index)];
    const int32_t packageWidth = width(kEnumSet, "cpac");
    const int32_t codeWidth = width(kEnumSet, "cdom");
    const QStringView package = QStringView(d.sDomain).left(packageWidth);
    const QStringView code = QStringView(d.sDomain).mid(package.size());
    if (!fixedtext::fitsWidth(code.size(), codeWidth)) return std::nullopt;
    QString request;
    fixedtext::appendPadded(request, package, packageWidth);
    fixedtext::appendPadded(request, code, codeWidth);
    return fixedtext::fit(std::move(request), enumHeaderLength() + d.nNrOfConstants * enumEntryLength());
}

void takeConstant(DomainDefinition& d, const QString& reply, int32_t& position) {
    const QString value = columnAt(kEnumSet, "cnst", reply, position);
    const QString name = d.sDomain + QLatin1Char('.') + columnAt(kEnumSet, "ctnm", reply, position);
    const QString description = columnAt(kEnumDescs, "edes", reply, position);
    bool ok = false;
    const int v = value.toInt(&ok);
    // The constants are kept at their value; one the arrays cannot hold is left out.
    if (!ok || v < 0 || v >= kMaxEnumConstants) {
        gGLOB_WriteLog(QStringLiteral("Enum constant out of range skipped: ") + name + QLatin1Char(' ') +
                       value);
        return;
    }
    d.asConstantName[size_t(v)] = name;
    d.asConstantDesc[size_t(v)] = description.isEmpty() ? name : description;
}

// The records follow each other, each as long as its domain's constants make it. A record the server
// left unfilled (no yes value, as in the request it echoes) is no answer: the domain's constants stay
// unread, and nothing, not even a blank constant, is taken from it.
void mCALV_ParseEnumSets(const QString& reply, const QList<int32_t>& entries) {
    UnfilledRecords unfilled(QStringLiteral("get.enum.set"));
    int32_t position = 1;
    for (const int32_t index : entries) {
        DomainDefinition& d = gaDomains[size_t(index)];
        columnAt(kEnumSet, "cpac", reply, position);
        columnAt(kEnumSet, "cdom", reply, position);
        const QString yes = columnAt(kEnumSet, "yesv", reply, position);
        if (!unfilled.filled(yes, d.sDomain)) {
            position += d.nNrOfConstants * enumEntryLength();
            continue;
        }
        d.nYesValue = integerOf(yes);
        for (int16_t n = 0; n < d.nNrOfConstants; ++n) takeConstant(d, reply, position);
        d.bConstantsLoaded = true;
    }
    unfilled.tell();
}

}  // namespace

int16_t gCALV_iEnumBatchSizeOfLayout() {
    const int32_t perConstant = width(kEnumSet, "cnst") + width(kEnumSet, "ctnm") + width(kEnumSet, "edes");
    if (perConstant <= 0) return 0;
    return static_cast<int16_t>((kHulmBufferLimit - enumHeaderLength()) / perConstant);
}

int16_t gCALV_lFindOrAddDomain(const QString& name) {
    const QString trimmed = name.trimmed();
    const int32_t last = lastIndexOf(gaDomains.size(), giNrOfDomains);
    for (int32_t i = 1; i <= last; ++i)
        if (gaDomains[size_t(i)].sDomain == trimmed) return static_cast<int16_t>(i);
    if (!gGLOB_Increment(giNrOfDomains)) return 0;
    if (giNrOfDomains > giDomainsUBound) {
        gGLOB_AddTo(giDomainsUBound, kDomainGrowth);
        if (gaDomains.size() < size_t(giDomainsUBound) + 1) gaDomains.resize(size_t(giDomainsUBound) + 1);
    }
    // A bound that could not grow further still leaves the array large enough for the new entry.
    if (gaDomains.size() <= size_t(giNrOfDomains)) gaDomains.resize(size_t(giNrOfDomains) + 1);
    DomainDefinition& entry = gaDomains[size_t(giNrOfDomains)];
    entry = DomainDefinition{};
    entry.sDomain = trimmed;
    return giNrOfDomains;
}

int16_t gCALV_iRefreshDomainIndex(int32_t fieldIndex, const QString& name) {
    FieldDefinition* field = fieldAt(fieldIndex);
    if (field == nullptr) return gCALV_lFindOrAddDomain(name);
    const DomainDefinition* current = domainOfField(*field);
    if (current != nullptr && current->sDomain == name) return field->nDomainIndex;
    field->nDomainIndex = gCALV_lFindOrAddDomain(name);
    return field->nDomainIndex;
}

namespace {

// Whether the reads since the count failures stood at before all succeeded.
DesignRead readSince(uint64_t failuresBefore) {
    return gCALV_DesignReadFailureCount() == failuresBefore ? DesignRead::Whole : DesignRead::Failed;
}

}  // namespace

TableFieldData gCALV_FillTableFieldData() {
    const uint64_t failuresBefore = gCALV_DesignReadFailureCount();
    BatchLookup lookup(Answer::Design, QStringLiteral("get.tablefield.set"));
    lookup.set = kTableFieldSet;
    lookup.last = lastIndexOf(gaFields.size(), giNrOfFields);
    lookup.needs = fieldNeedsTableData;
    // The set's layout is the same for every field: read once, not for each of thousands.
    lookup.request = [nameWidth = width(kTableFieldSet, "fldn"), length = recordLength(kTableFieldSet)](
                         int32_t i) { return tableFieldRequest(i, nameWidth, length); };
    const QString package = gZINT_CutAtNul(gsMainTablePackage);
    const QString module = gZINT_CutAtNul(gsMainTableModule);
    const QString number = gZINT_CutAtNul(gsMainTableNumber);
    lookup.send = [&](QString& batch) { return gEXT_GetTablefieldSet(package, module, number, batch); };
    lookup.callText = [&](const QString& batch) {
        return gEXT_TablefieldSetCall(package, module, number, batch);
    };
    // Fields of one table column share its texts.
    TextPool texts;
    QStringList notHeld;
    lookup.walk = [&texts, &notHeld](const QString& reply, const QList<int32_t>& entries, int32_t) {
        mCALV_ParseTableFieldData(reply, entries, texts, notHeld);
    };
    runBatches(lookup);
    return {readSince(failuresBefore), notHeld};
}

DesignRead gCALV_FillDomains() {
    const uint64_t failuresBefore = gCALV_DesignReadFailureCount();
    BatchLookup lookup(Answer::Design, QStringLiteral("get.domains"));
    lookup.set = kDomainSet;
    lookup.last = lastIndexOf(gaDomains.size(), giNrOfDomains);
    lookup.needs = domainNeedsData;
    lookup.request = domainRequest;
    lookup.send = gEXT_GetDomains;
    lookup.callText = gEXT_DomainsCall;
    lookup.walk = [](const QString& reply, const QList<int32_t>& entries, int32_t) {
        mCALV_ParseDomains(reply, entries);
    };
    runBatches(lookup);
    const int32_t last = lastIndexOf(gaFields.size(), giNrOfFields);
    for (int32_t k = 1; k <= last; ++k) {
        FieldDefinition& f = gaFields[size_t(k)];
        if (!f.sDomainPackage.trimmed().isEmpty()) f.iFieldLength = gCALV_iComputeFieldLength(int16_t(k));
    }
    return readSince(failuresBefore);
}

DesignRead gCALV_FillDomainsQuietly() {
    quietFill = true;
    const DesignRead read = gCALV_FillDomains();
    quietFill = false;
    return read;
}

bool gCALV_bIsUnknownDomain(int16_t domainIndex) {
    const DomainDefinition* d = domainAt(domainIndex);
    return d != nullptr && d->lDataType == kUnknownDomain;
}

int16_t gCALV_iComputeFieldLength(int16_t fieldIndex) {
    const FieldDefinition* field = fieldAt(fieldIndex);
    if (field == nullptr) return 0;
    const FieldDefinition& f = *field;
    if (f.lControl == kPictureControl) return kPictureLength;
    if (fieldKeepsItsOwnValues(f)) return f.iFieldLength;
    const DomainDefinition* domain = domainGivingValuesAt(f.nDomainIndex);
    const int32_t type = domain ? domain->lDataType : 0;
    const bool decimal = type == 4 || type == 5;
    int32_t r = f.iMaxDispLen;
    if (r == 0 && decimal) r = 1;
    if (f.iMaxInpLen != 0 && decimal) r += f.iMaxInpLen + 1;
    const QString format = f.sDisplayFormat.trimmed();
    if (!format.isEmpty()) {
        std::optional<int32_t> measured = r;
        if (!f.bLinkDisplFormatToDomain) {
            measured = gEXT_AskFormatValue(type, format, f.iMaxDispLen, f.iMaxInpLen);
        } else if (QList<int32_t>{1, 2, 3, 4, 5, 9, 12}.contains(type)) {
            measured = gEXT_AskFormatValue(type, format, 0, 0);
        } else if (QList<int32_t>{6, 7, 11}.contains(type)) {
            measured = domain->nDisplayFieldLength;
        }
        if (!measured) return f.iFieldLength;
        r = *measured;
    }
    return static_cast<int16_t>(
        std::clamp<int32_t>(r, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

DesignRead gCALV_FillEnumSets() {
    const uint64_t failuresBefore = gCALV_DesignReadFailureCount();
    BatchLookup lookup(Answer::Design, QStringLiteral("get.enum.set"));
    lookup.set = kEnumSet;
    lookup.last = lastIndexOf(gaDomains.size(), giNrOfDomains);
    lookup.needs = domainNeedsConstants;
    lookup.request = enumRequest;
    lookup.send = gEXT_GetEnumSet;
    lookup.callText = gEXT_EnumSetCall;
    lookup.walk = [](const QString& reply, const QList<int32_t>& entries, int32_t) {
        mCALV_ParseEnumSets(reply, entries);
    };
    // A failed batch is told by the call's own box and marked (runBatches). At the start-up the load
    // refuses the design for it; later the save asks again. The server's message for unread constants
    // says that the editor stops, which only the editor's own enumerations at the start-up do.
    runBatches(lookup);
    return readSince(failuresBefore);
}
