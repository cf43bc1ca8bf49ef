#include "core/mod_Calvoro_Records_Members.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using G = GroupDefinition;
using F = FieldDefinition;
using C = SpecificCommandDefinition;
using enum ColumnCodec;
using enum ReadWidth;

constexpr const char* k315 = "qxlmd315";
constexpr const char* k301 = "qxlmd301";
constexpr const char* k308 = "qxlmd308";
constexpr const char* k302 = "qxlmd302";
constexpr const char* k316 = "qxlmd316";

// ---- Column builders --------------------------------------------------------------------------------

constexpr MemberColumn column(const char* table, const char* name, int position, ColumnCodec codec,
                              ReadWidth width = Bits16) {
    return MemberColumn{.table = table, .column = name, .position = position, .codec = codec, .width = width};
}
constexpr MemberColumn number(const char* table, const char* name, int position, ReadWidth width = Bits16) {
    return column(table, name, position, Number, width);
}
constexpr MemberColumn text(const char* table, const char* name, int position) {
    return column(table, name, position, Text);
}
constexpr MemberColumn yesNo(const char* table, const char* name, int position) {
    return column(table, name, position, YesNo);
}
constexpr MemberColumn flag(const char* table, const char* name, int position, int bit) {
    MemberColumn c = column(table, name, position, Bit, Bits32);
    c.bit = bit;
    return c;
}
constexpr MemberColumn key(MemberColumn c) {
    c.key = true;
    return c;
}
constexpr MemberColumn notRead(MemberColumn c) {
    c.read = false;
    return c;
}
constexpr MemberColumn notWritten(MemberColumn c) {
    c.written = false;
    return c;
}

template <class Record>
constexpr RecordMember<Record> asciiOnly(RecordMember<Record> member) {
    member.asciiOnly = true;
    return member;
}

template <class Record>
constexpr StoredCopy<Record> copy(MemberPointer<Record> member, const char* label, int order) {
    return StoredCopy<Record>{member, label, order};
}

// The member's name and pointer from one spelling, so that the two can never disagree.
#define CALVORO_MEMBER(Record, member) #member, &Record::member

// ---- Groups (qxlmd315) ----------------------------------------------------------------------------------

constexpr RecordMember<G> kGroupMembers[] = {
    {CALVORO_MEMBER(G, bInDatabase)},
    {CALVORO_MEMBER(G, bStoredByLastSave)},
    {CALVORO_MEMBER(G, Grpi),
     {key(number(k315, "grpi", 1))},
     2,
     nullptr,
     copy<G>(&G::iStoredGrpi, "GroupId", 2)},
    {CALVORO_MEMBER(G, bRepeatingGroup), {yesNo(k315, "repe", 2)}, 13, "Repeating Group"},
    {CALVORO_MEMBER(G, lGroupLevel),
     {number(k315, "levl", 3)},
     3,
     nullptr,
     copy<G>(&G::iStoredGroupLevel, "GroupLevel", 8)},
    {CALVORO_MEMBER(G, sLabelCode), {text(k315, "labl", 4)}, 1, "GroupHeader"},
    {CALVORO_MEMBER(G, bShowGroupBox), {yesNo(k315, "fram", 5)}, 12, "Show GroupBox"},
    {CALVORO_MEMBER(G, bGroupInSingleOcc), {yesNo(k315, "inso", 6)}, 14, "Group in SO"},
    {CALVORO_MEMBER(G, bGroupInMultiOcc), {yesNo(k315, "inmo", 7)}, 15, "Group in MO"},
    {CALVORO_MEMBER(G, bRichView), {flag(k315, "za_misc", 20, 1)}, 0, "Rich View"},
    {CALVORO_MEMBER(G, lParentGroup),
     {number(k315, "pare", 8)},
     4,
     nullptr,
     copy<G>(&G::iStoredParentGroup, "ParentGroup", 3)},
    {CALVORO_MEMBER(G, lPreviousGroup),
     {number(k315, "prev", 9)},
     5,
     nullptr,
     copy<G>(&G::iStoredPreviousGroup, "PreviousGroup", 6)},
    {CALVORO_MEMBER(G, lNextGroup),
     {number(k315, "next", 10)},
     6,
     nullptr,
     copy<G>(&G::iStoredNextGroup, "NextGroup", 4)},
    {CALVORO_MEMBER(G, lChildGroup),
     {number(k315, "chld", 14)},
     7,
     nullptr,
     copy<G>(&G::iStoredChildGroup, "ChildGroup", 5)},
    {CALVORO_MEMBER(G, lFirstField),
     {number(k315, "fld1", 11)},
     8,
     nullptr,
     copy<G>(&G::iStoredFirstField, "FirstField", 7)},
    {CALVORO_MEMBER(G, lAlignmentGroupId),
     {column(k315, "algr", 12, AlignmentGroup)},
     10,
     "Alignmentgroup Id"},
    {CALVORO_MEMBER(G, bVirtualGroup), {yesNo(k315, "virt", 13)}, 11},
    {CALVORO_MEMBER(G, iGroupWidth),
     {number(k315, "wdth", 15)},
     16,
     "New Page/Groups beside eachother",
     copy<G>(&G::iStoredGroupWidth, "New Page/Groups beside eachother", 1)},
    {CALVORO_MEMBER(G, iNrOfSubGroups), {}, 9},
    {CALVORO_MEMBER(G, sFrameDesc)},
    {CALVORO_MEMBER(G, sTabDesc)},
    {CALVORO_MEMBER(G, bChanged)},
    {CALVORO_MEMBER(G, sNodeKey)},
    {CALVORO_MEMBER(G, bCheckBoxesOnly),
     {yesNo(k315, "za_cbox", 17)},
     0,
     nullptr,
     copy<G>(&G::bStoredCheckBoxesOnly, "Checkboxes only", 9)},
    {CALVORO_MEMBER(G, bNewPage), {yesNo(k315, "za_newp", 18)}, 0, "New Page"},
    {CALVORO_MEMBER(G, bNewPageMO), {flag(k315, "za_misc", 20, 2)}, 0, "New Page"},
    {CALVORO_MEMBER(G, bPlaceBeside), {yesNo(k315, "za_besi", 19)}, 0, "Group next to other group"},
    {CALVORO_MEMBER(G, bCheckOnGroupBox), {flag(k315, "za_misc", 20, 0)}, 0, "Checkbox on Groupbox"},
    {CALVORO_MEMBER(G, iStoredGroupWidth)},
    {CALVORO_MEMBER(G, iStoredGrpi)},
    {CALVORO_MEMBER(G, iStoredFirstField)},
    {CALVORO_MEMBER(G, iStoredChildGroup)},
    {CALVORO_MEMBER(G, iStoredNextGroup)},
    {CALVORO_MEMBER(G, iStoredPreviousGroup)},
    {CALVORO_MEMBER(G, iStoredParentGroup)},
    {CALVORO_MEMBER(G, iStoredGroupLevel)},
    {CALVORO_MEMBER(G, bStoredCheckBoxesOnly)},
};
static_assert(std::size(kGroupMembers) == gCALV_MemberCount<G>,
              "every member of GroupDefinition needs a row");

// ---- Fields and pictures (qxlmd301, qxlmd308) and their table-field defaults (qxlmd302) -------------------

constexpr RecordMember<F> kFieldMembers[] = {
    {CALVORO_MEMBER(F, bInDatabase)},
    {CALVORO_MEMBER(F, bStoredByLastSave)},
    // qxlmd301 places the row by its sequ; the joined qxlmd308 row and the qxlmd302 row follow it.
    {CALVORO_MEMBER(F, lFieldId),
     {key(number(k301, "sequ", 1)), key(notRead(number(k308, "sequ", 1))), key(number(k302, "sequ", 1))},
     2},
    {CALVORO_MEMBER(F, iFieldXPos),
     {number(k301, "xpos", 2)},
     15,
     nullptr,
     copy<F>(&F::iStoredFieldXPos, "FieldXPosition", 7)},
    {CALVORO_MEMBER(F, iFieldYPos),
     {number(k301, "ypos", 3)},
     16,
     nullptr,
     copy<F>(&F::iStoredFieldYPos, "FieldYPosition", 8)},
    asciiOnly<F>({CALVORO_MEMBER(F, sFieldName), {text(k301, "fldn", 4)}, 1, "FieldName"}),
    {CALVORO_MEMBER(F, iElement), {column(k301, "elem", 5, Element)}, 10, "Element"},
    {CALVORO_MEMBER(F, bMultiCurrency), {column(k301, "elem", 5, MultiCurrency)}, 37, "Multi Currency"},
    {CALVORO_MEMBER(F, sDomainPackage), {column(k301, "pacd", 6, OwnDomain)}, 20, "DomainPackage"},
    {CALVORO_MEMBER(F, sDomainCode), {column(k301, "cdom", 7, OwnDomain)}, 21, "DomainCode"},
    {CALVORO_MEMBER(F, nDomainIndex), {}, 22},
    {CALVORO_MEMBER(F, lFieldType), {number(k301, "typf", 8, Bits8)}, 23, "FieldType"},
    asciiOnly<F>({CALVORO_MEMBER(F, sDisplayFormat), {text(k301, "difo", 9)}, 24, "Display Format"}),
    {CALVORO_MEMBER(F, bLinkDisplFormatToDomain), {yesNo(k301, "difl", 10)}, 25, "LinkDisplayFormat"},
    {CALVORO_MEMBER(F, iMinInpLen), {number(k301, "mini", 11)}, 26, "Min Input Length"},
    {CALVORO_MEMBER(F, iMaxDispLen), {number(k301, "maxd", 12)}, 27, "Max Display Length"},
    {CALVORO_MEMBER(F, bLinkMaxDisplLenToDomain), {yesNo(k301, "mxdl", 13)}, 28, "Link Max Display Length"},
    {CALVORO_MEMBER(F, iMaxInpLen), {number(k301, "maxi", 14)}, 29, "Max Input Length"},
    {CALVORO_MEMBER(F, bLinkMaxInpLenToDomain), {yesNo(k301, "mxil", 15)}, 30, "Link Max Inp Length"},
    {CALVORO_MEMBER(F, iStartPosOfString), {number(k301, "sttp", 16)}, 31, "StartPos String"},
    {CALVORO_MEMBER(F, bDefault), {yesNo(k301, "defa", 23)}, 32, "Default"},
    {CALVORO_MEMBER(F, sMessage), {text(k301, "cmes", 24)}, 33, "Message"},
    {CALVORO_MEMBER(F, bEchoField), {yesNo(k301, "echo", 25)}, 34, "Echo"},
    {CALVORO_MEMBER(F, iFieldLength), {number(k301, "flen", 26)}, 17, "Field Length"},
    {CALVORO_MEMBER(F, bMandatoryInput), {yesNo(k301, "mand", 28)}, 35, "Mandatory"},
    asciiOnly<F>({CALVORO_MEMBER(F, sLanguageUnitExpression), {text(k301, "dcex", 29)}, 36, "Lang Unit Expression"}),
    {CALVORO_MEMBER(F, sLabelCode), {text(k301, "labl", 30)}, 11, "LabelCode"},
    {CALVORO_MEMBER(F, nZoomField), {column(k301, "zoom", 18, ZoomKind, Bits8)}, 0, "Zoom Type"},
    {CALVORO_MEMBER(F, sZoomTo), {text(k301, "zprg", 19)}, 0, "Zoom To"},
    {CALVORO_MEMBER(F, sZoomToParallelMenus), {column(k301, "zopm", 20, ParallelMenu)}, 0, "Parallel Menu"},
    asciiOnly<F>({CALVORO_MEMBER(F, sZoomReturnField), {text(k301, "zret", 21)}, 0, "Zoom Return Field"}),
    {CALVORO_MEMBER(F, nOmod), {number(k301, "omod", 27)}, 3, nullptr, copy<F>(&F::iStoredOmod, "omod", 6)},
    {CALVORO_MEMBER(F, bTable302Loaded)},
    {CALVORO_MEMBER(F, bHas302Record)},
    {CALVORO_MEMBER(F, bRemove302)},
    asciiOnly<F>({CALVORO_MEMBER(F, sInpRefExpr), {text(k302, "inpc", 11)}, 0, "Input Ref Expression"}),
    {CALVORO_MEMBER(F, sDefaultValue), {column(k302, "defa", 12, DefaultText)}, 0, "Default Value"},
    {CALVORO_MEMBER(F, bSyncField), {yesNo(k302, "za_prop", 14)}, 0, "Synchronized Field"},
    {CALVORO_MEMBER(F, Grpi), {number(k308, "grpi", 2)}, 4, nullptr, copy<F>(&F::iStoredGrpi, "GroupId", 4)},
    {CALVORO_MEMBER(F, lParentField),
     {number(k308, "pare", 18)},
     5,
     nullptr,
     copy<F>(&F::iStoredParentField, "ParentField", 1)},
    {CALVORO_MEMBER(F, lNextField),
     {number(k308, "next", 3)},
     6,
     nullptr,
     copy<F>(&F::iStoredNextField, "NextField", 2)},
    {CALVORO_MEMBER(F, lChildField),
     {number(k308, "chld", 7)},
     7,
     nullptr,
     copy<F>(&F::iStoredChildField, "ChildField", 3)},
    {CALVORO_MEMBER(F, bFollowUp),
     {yesNo(k308, "fwup", 4)},
     8,
     nullptr,
     copy<F>(&F::bStoredFollowUp, "FollowUp", 5)},
    {CALVORO_MEMBER(F, bImmediateBehind), {yesNo(k308, "behi", 5)}, 9, "Immediate Behind"},
    {CALVORO_MEMBER(F, bFieldInSingleOcc), {yesNo(k308, "inso", 6)}, 38, "Field In SingleOcc"},
    {CALVORO_MEMBER(F, bFieldInMultiOcc), {yesNo(k308, "inmo", 8)}, 39, "Field In MultiOcc"},
    {CALVORO_MEMBER(F, nLabelAlignment), {number(k308, "lali", 10, Bits8)}},
    {CALVORO_MEMBER(F, nLabelXPos),
     {number(k308, "lxpo", 11)},
     12,
     nullptr,
     copy<F>(&F::iStoredLabelXPos, "LabelXPosition", 9)},
    {CALVORO_MEMBER(F, bDependent), {yesNo(k308, "depe", 12)}, 40, "Dependent"},
    {CALVORO_MEMBER(F, lLabelPosition), {number(k308, "lpos", 13, Bits8)}, 41, "Label Position"},
    {CALVORO_MEMBER(F, iLabelLengthSO), {number(k308, "llso", 14)}, 13, "Label Length SO"},
    {CALVORO_MEMBER(F, iLabelHeightSO), {number(k308, "lhso", 15)}, 42, "Label Height SO"},
    {CALVORO_MEMBER(F, iLabelLengthMO), {number(k308, "llmo", 16)}, 14, "Label Length MO"},
    {CALVORO_MEMBER(F, iLabelHeightMO), {number(k308, "lhmo", 17)}, 43, "Label Height MO"},
    {CALVORO_MEMBER(F, nFieldEndPos),
     {number(k308, "xend", 19)},
     18,
     nullptr,
     copy<F>(&F::iStoredFieldEndPos, "FieldEndPosition", 10)},
    {CALVORO_MEMBER(F, iColumnId),
     {number(k308, "colu", 20)},
     19,
     nullptr,
     copy<F>(&F::iStoredColumnId, "ColumnId", 11)},
    {CALVORO_MEMBER(F, lOptions), {number(k308, "optx", 21, Bits32)}},
    {CALVORO_MEMBER(F, bIsViewField), {yesNo(k308, "za_view", 23)}, 0, "View field"},
    {CALVORO_MEMBER(F, iFieldHeight), {number(k308, "za_hght", 22)}, 0, "Display height"},
    {CALVORO_MEMBER(F, iYesValue), {number(k308, "za_yesv", 24, Bits8)}, 0, "Yes Value"},
    {CALVORO_MEMBER(F, iLinkedConst), {number(k308, "za_cnst", 26, Bits8)}, 0, "Linked Value"},
    {CALVORO_MEMBER(F, sSearchField), {text(k308, "za_srch", 25)}, 0, "Field to search with"},
    // Only the picture steps of the property window assign the icon.
    {CALVORO_MEMBER(F, sIconName), {text(k308, "za_icon", 27)}, 0, "Icon name"},
    {CALVORO_MEMBER(F, iZoomIndex), {number(k308, "za_zind", 28)}, 0, "Zoom Index"},
    {CALVORO_MEMBER(F, lControl), {number(k308, "ctrl", 29, Bits8)}, 0, "Control type"},
    {CALVORO_MEMBER(F, iDataAli), {number(k308, "za_adju", 30)}, 0, "Data alignment"},
    {CALVORO_MEMBER(F, bAutoEnable), {yesNo(k308, "za_able", 31)}, 0, "Auto en/disable children"},
    {CALVORO_MEMBER(F, bInGrid), {flag(k308, "za_misc", 32, 0)}, 0, "Field in grid"},
    {CALVORO_MEMBER(F, bOccIndependentViewField), {flag(k308, "za_misc", 32, 1)}, 0, "Occ independent"},
    {CALVORO_MEMBER(F, bTableFieldChecked)},
    {CALVORO_MEMBER(F, bIsTableField)},
    {CALVORO_MEMBER(F, bTableMandatory), {}, 44},
    {CALVORO_MEMBER(F, sTableDefault), {}, 45},
    {CALVORO_MEMBER(F, bTableRef), {}, 47},
    {CALVORO_MEMBER(F, nTableNrOfElements), {}, 46},
    {CALVORO_MEMBER(F, nTableFieldIndex)},
    {CALVORO_MEMBER(F, sLabelDescSO)},
    {CALVORO_MEMBER(F, sLabelDescMO)},
    {CALVORO_MEMBER(F, sNodeKey)},
    {CALVORO_MEMBER(F, bChanged)},
    {CALVORO_MEMBER(F, bChanged301)},
    {CALVORO_MEMBER(F, bChanged302)},
    {CALVORO_MEMBER(F, bChanged308)},
    {CALVORO_MEMBER(F, iStoredGrpi)},
    {CALVORO_MEMBER(F, iStoredChildField)},
    {CALVORO_MEMBER(F, iStoredNextField)},
    {CALVORO_MEMBER(F, iStoredParentField)},
    {CALVORO_MEMBER(F, bStoredFollowUp)},
    {CALVORO_MEMBER(F, iStoredOmod)},
    {CALVORO_MEMBER(F, iStoredFieldXPos)},
    {CALVORO_MEMBER(F, iStoredFieldYPos)},
    {CALVORO_MEMBER(F, iStoredLabelXPos)},
    {CALVORO_MEMBER(F, iStoredFieldEndPos)},
    {CALVORO_MEMBER(F, iStoredColumnId)},
    {CALVORO_MEMBER(F, bDocuChecked)},
    {CALVORO_MEMBER(F, bDocuAvailable)},
};
static_assert(std::size(kFieldMembers) == gCALV_MemberCount<F>,
              "every member of FieldDefinition needs a row");

// ---- Form commands (qxlmd316) ---------------------------------------------------------------------------

constexpr RecordMember<C> kCommandMembers[] = {
    {CALVORO_MEMBER(C, bInDatabase)},
    {CALVORO_MEMBER(C, bStoredByLastSave)},
    {CALVORO_MEMBER(C, nSpecificCommandId), {}, 2},
    {CALVORO_MEMBER(C, Grpi), {}, 3},
    {CALVORO_MEMBER(C, lFieldId), {}, 4},
    // The key travels beside the record text, never in it.
    {CALVORO_MEMBER(C, nSequenceNumber), {key(notWritten(number(k316, "sern", 0)))}, 5},
    {CALVORO_MEMBER(C, nCommandType),
     {number(k316, "btyp", 1, Bits8)},
     6,
     nullptr,
     copy<C>(&C::nStoredCommandType, nullptr, 2)},
    {CALVORO_MEMBER(C, lLinkId),
     {number(k316, "sequ", 2)},
     7,
     nullptr,
     copy<C>(&C::lStoredLinkId, nullptr, 1)},
    // The command text is the server's: read, never written.
    {CALVORO_MEMBER(C, sSpecificCommand), {notWritten(text(k316, "mscf", 0))}, 1},
    {CALVORO_MEMBER(C, bChanged)},
    {CALVORO_MEMBER(C, lStoredLinkId)},
    {CALVORO_MEMBER(C, nStoredCommandType)},
};
static_assert(std::size(kCommandMembers) == gCALV_MemberCount<C>,
              "every member of SpecificCommandDefinition needs a row");

#undef CALVORO_MEMBER

// ---- Constant columns -------------------------------------------------------------------------------------
// Values the server's tables expect whatever the record holds.

struct ConstantColumn {
    const char* table;
    const char* name;
    int position;
    bool isText;
    qint64 number;
    const char* text;
};

constexpr ConstantColumn kConstants[] = {
    {k315, "za_revi", 16, false, kDefinitionsRevision, nullptr},
    {k301, "mult", 17, false, 2, nullptr},
    {k301, "zcsp", 22, false, 0, nullptr},
    {k308, "aggr", 9, false, 2, nullptr},
    {k302, "conv", 2, false, 0, nullptr},
    {k302, "adju", 3, false, 0, nullptr},
    {k302, "ille", 4, true, 0, ""},
    {k302, "lega", 5, true, 0, ""},
    {k302, "divf", 6, false, 0, nullptr},
    {k302, "rndm", 7, false, 0, nullptr},
    {k302, "rang", 8, true, 0, ""},
    {k302, "ranm", 9, true, 0, ""},
    {k302, "itfo", 10, true, 0, ""},
    {k302, "cnow", 13, true, 0, ""},
    {k302, "zb_mgui", 15, false, 1, nullptr},
    {k302, "zc_mcur", 16, false, 2, nullptr},
};

// ---- Table access
// ------------------------------------------------------------------------------------------

template <class Record>
std::span<const RecordMember<Record>> tableOf();
template <>
std::span<const RecordMember<G>> tableOf<G>() {
    return kGroupMembers;
}
template <>
std::span<const RecordMember<F>> tableOf<F>() {
    return kFieldMembers;
}
template <>
std::span<const RecordMember<C>> tableOf<C>() {
    return kCommandMembers;
}

bool same(const char* a, QAnyStringView b) {
    return a && QAnyStringView::compare(QLatin1String(a), b) == 0;
}

template <class Record>
std::vector<const RecordMember<Record>*> rowsOrderedBy(int (*order)(const RecordMember<Record>&)) {
    std::vector<const RecordMember<Record>*> rows;
    for (const RecordMember<Record>& m : tableOf<Record>())
        if (order(m) > 0) rows.push_back(&m);
    std::ranges::stable_sort(rows, {}, [&](const RecordMember<Record>* m) { return order(*m); });
    return rows;
}

// The written columns of every design table of one record type, built once.
template <class Record>
class DesignColumnCatalogue {
  public:
    DesignColumnCatalogue() {
        for (const char* table : {k315, k301, k308, k302, k316}) addTable(table);
    }
    std::span<const DesignColumn<Record>> of(QAnyStringView table) const {
        for (const auto& [name, columns] : tables_)
            if (same(name, table)) return columns;
        return {};
    }

  private:
    void addTable(const char* table) {
        std::map<int, std::vector<const RecordMember<Record>*>> byPosition;
        for (const RecordMember<Record>& m : tableOf<Record>())
            if (const MemberColumn* c = m.column(table); c && c->written)
                byPosition[c->position].push_back(&m);
        if (byPosition.empty()) return;
        std::vector<DesignColumn<Record>> columns;
        for (auto& [position, rows] : byPosition) {
            const MemberColumn* c = rows.front()->column(table);
            const auto& shared = members_.emplace_back(std::move(rows));
            columns.push_back(DesignColumn<Record>{.table = table,
                                                   .name = c->column,
                                                   .position = position,
                                                   .members = shared,
                                                   .codec = c->codec});
        }
        for (const ConstantColumn& k : kConstants)
            if (same(k.table, table))
                columns.push_back(DesignColumn<Record>{.table = table,
                                                       .name = k.name,
                                                       .position = k.position,
                                                       .constantIsText = k.isText,
                                                       .constantNumber = k.number,
                                                       .constantText = k.text});
        std::ranges::sort(columns, {}, &DesignColumn<Record>::position);
        tables_.emplace_back(table, std::move(columns));
    }

    // A deque keeps every list in place while later ones are added: the columns' spans point into it.
    std::deque<std::vector<const RecordMember<Record>*>> members_;
    std::vector<std::pair<const char*, std::vector<DesignColumn<Record>>>> tables_;
};

// ---- Values
// --------------------------------------------------------------------------------------------------

template <class T>
constexpr bool fits(qint64 value) {
    if constexpr (std::is_same_v<T, bool>)
        return true;
    else
        return std::in_range<T>(value);
}

std::pair<qint64, qint64> rangeOf(ReadWidth width) {
    switch (width) {
        case Bits8:
            return {0, 255};
        case Bits16:
            return {std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
        case Bits32:
            break;
    }
    return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
}

// A number column's value: blank reads as 0; no number at all gives nothing.
std::optional<qint64> numberIn(const QString& value, ReadWidth width) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return 0;
    bool ok = false;
    const qint64 n = trimmed.toLongLong(&ok);
    const auto [low, high] = rangeOf(width);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

}  // namespace

// ---- Rows -----------------------------------------------------------------------------------------------

template <class Record>
const MemberColumn* RecordMember<Record>::column(QAnyStringView table) const {
    for (const MemberColumn& c : columns)
        if (c.stored() && same(c.table, table)) return &c;
    return nullptr;
}

template <class Record>
std::span<const RecordMember<Record>> gCALV_Members() {
    return tableOf<Record>();
}

std::span<const RecordMember<FieldDefinition>* const> gCALV_TableFieldDefaultMembers() {
    static const std::vector<const RecordMember<F>*> rows = rowsOrderedBy<F>([](const RecordMember<F>& m) {
        const MemberColumn* c = m.column(k302);
        return c ? c->position : 0;
    });
    return rows;
}

template <class Record>
std::span<const RecordMember<Record>* const> gCALV_DumpedMembers() {
    static const std::vector<const RecordMember<Record>*> rows =
        rowsOrderedBy<Record>([](const RecordMember<Record>& m) { return m.dump; });
    return rows;
}

template <class Record>
std::span<const RecordMember<Record>* const> gCALV_StoredCopyMembers() {
    static const std::vector<const RecordMember<Record>*> rows =
        rowsOrderedBy<Record>([](const RecordMember<Record>& m) { return m.stored.order; });
    return rows;
}

template <class Record>
const RecordMember<Record>* gCALV_StoredCopy(const RecordMember<Record>& member) {
    if (member.stored.order == 0) return nullptr;
    for (const RecordMember<Record>& row : tableOf<Record>())
        if (row.pointer == member.stored.copy) return &row;
    return nullptr;
}

template <class Record>
std::span<const DesignColumn<Record>> gCALV_DesignColumns(QAnyStringView table) {
    static const DesignColumnCatalogue<Record> catalogue;
    return catalogue.of(table);
}

template <class Record>
const RecordMember<Record>* gCALV_FindMember(QAnyStringView name) {
    for (const RecordMember<Record>& m : tableOf<Record>())
        if (same(m.name, name)) return &m;
    return nullptr;
}

template <class Record>
const RecordMember<Record>* gCALV_FindMemberByColumn(QAnyStringView table, QAnyStringView column) {
    for (const RecordMember<Record>& m : tableOf<Record>())
        if (const MemberColumn* c = m.column(table); c && same(c->column, column)) return &m;
    return nullptr;
}

template <class Record>
QString gCALV_MemberText(const RecordMember<Record>& member, const Record& record) {
    return std::visit(
        [&](auto pointer) -> QString {
            const auto& value = record.*pointer;
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>)
                return value;
            else if constexpr (std::is_same_v<T, bool>)
                return value ? QStringLiteral("True") : QStringLiteral("False");
            else
                return QString::number(static_cast<qint64>(value));
        },
        member.pointer);
}

template <class Record>
qint64 gCALV_MemberNumber(const RecordMember<Record>& member, const Record& record) {
    return std::visit(
        [&](auto pointer) -> qint64 {
            const auto& value = record.*pointer;
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>)
                return 0;
            else
                return static_cast<qint64>(value);
        },
        member.pointer);
}

template <class Record>
bool gCALV_SetMemberNumber(const RecordMember<Record>& member, Record& record, qint64 value) {
    return std::visit(
        [&](auto pointer) -> bool {
            auto& target = record.*pointer;
            using T = std::remove_cvref_t<decltype(target)>;
            if constexpr (std::is_same_v<T, QString>) {
                return false;
            } else if constexpr (std::is_same_v<T, bool>) {
                target = value != 0;
                return true;
            } else {
                if (!fits<T>(value)) return false;
                target = static_cast<T>(value);
                return true;
            }
        },
        member.pointer);
}

template <class Record>
bool gCALV_SetMemberText(const RecordMember<Record>& member, Record& record, const QString& text) {
    switch (member.type()) {
        case MemberType::Text:
            record.*std::get<QString Record::*>(member.pointer) = text;
            return true;
        case MemberType::Bool:
            if (text != QLatin1String("True") && text != QLatin1String("False")) return false;
            record.*std::get<bool Record::*>(member.pointer) = text == QLatin1String("True");
            return true;
        default:
            break;
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok && gCALV_SetMemberNumber(member, record, n);
}

template <class Record>
void gCALV_CopyMember(const RecordMember<Record>& member, const Record& from, Record& to) {
    std::visit([&](auto pointer) { to.*pointer = from.*pointer; }, member.pointer);
}

template <class Record>
bool gCALV_SameMember(const RecordMember<Record>& member, const Record& a, const Record& b) {
    return std::visit([&](auto pointer) { return a.*pointer == b.*pointer; }, member.pointer);
}

// ---- Columns
// ------------------------------------------------------------------------------------------------

template <class Record>
ColumnValue gCALV_WriteColumn(const DesignColumn<Record>& column, const Record& record) {
    if (column.isConstant()) {
        if (column.constantIsText)
            return ColumnValue{.isText = true, .text = QLatin1String(column.constantText)};
        return ColumnValue{.number = column.constantNumber};
    }
    const char* table = column.table;
    const RecordMember<Record>& first = *column.members.front();
    switch (column.codec) {
        case Text:
        case DefaultText:
            return ColumnValue{.isText = true, .text = gCALV_MemberText(first, record)};
        case ParallelMenu:
            return ColumnValue{.isText = true, .text = QStringLiteral("1")};
        case OwnDomain:
            if constexpr (requires { record.bIsTableField; })
                if (record.bIsTableField) return ColumnValue{.isText = true};
            return ColumnValue{.isText = true, .text = gCALV_MemberText(first, record)};
        case YesNo:
            return ColumnValue{.number = gCALV_MemberNumber(first, record) != 0 ? 1 : 2};
        case AlignmentGroup: {
            const qint64 n = gCALV_MemberNumber(first, record);
            return ColumnValue{.number = n >= 0 ? n + 1 : n - 1};
        }
        case Bit: {
            qint64 flags = 0;
            for (const RecordMember<Record>* m : column.members)
                if (gCALV_MemberNumber(*m, record) != 0) flags |= qint64(1) << m->column(table)->bit;
            return ColumnValue{.number = flags};
        }
        case Element:
        case MultiCurrency: {
            qint64 element = 0;
            for (const RecordMember<Record>* m : column.members) {
                const qint64 n = gCALV_MemberNumber(*m, record);
                if (m->column(table)->codec == MultiCurrency && n != 0) return ColumnValue{.number = -1};
                if (m->column(table)->codec == Element) element = n;
            }
            return ColumnValue{.number = element};
        }
        case Number:
        case ZoomKind:
            break;
    }
    return ColumnValue{.number = gCALV_MemberNumber(first, record)};
}

template <class Record>
bool gCALV_ReadColumn(const RecordMember<Record>& member, const MemberColumn& column, Record& record,
                      const QString& value) {
    switch (column.codec) {
        case Text:
        case OwnDomain:
        case ParallelMenu:
            return gCALV_SetMemberText(member, record, value);
        case DefaultText:
            if constexpr (requires { record.bDefault; })
                if (!record.bDefault) return true;
            return gCALV_SetMemberText(member, record, value);
        case YesNo:
            // Anything but 1 (2, 0, blank) is no.
            return gCALV_SetMemberNumber(member, record, numberIn(value, Bits32) == 1 ? 1 : 0);
        default:
            break;
    }
    const std::optional<qint64> read = numberIn(value, column.width);
    if (!read) return false;
    qint64 n = *read;
    switch (column.codec) {
        case Bit:
            n = (n >> column.bit) & 1;
            break;
        case AlignmentGroup:
            n = n >= 0 ? n - 1 : n + 1;
            break;
        case Element:
            if (n == 0 || n == -1) n = 1;
            break;
        case MultiCurrency:
            n = n == -1 ? 1 : 0;
            break;
        case ZoomKind:
            if (n == 0 || n == 32) n = 1;
            break;
        default:
            break;
    }
    return gCALV_SetMemberNumber(member, record, n);
}

template <class Record>
void gCALV_KeepStoredCopies(Record& record) {
    for (const RecordMember<Record>* m : gCALV_StoredCopyMembers<Record>()) {
        std::visit(
            [&](auto member, auto copy) {
                using From = std::remove_cvref_t<decltype(record.*member)>;
                using To = std::remove_cvref_t<decltype(record.*copy)>;
                if constexpr (std::is_arithmetic_v<From> && std::is_arithmetic_v<To>)
                    record.*copy = static_cast<To>(record.*member);
            },
            m->pointer, m->stored.copy);
    }
}

// ---- Instantiations
// -----------------------------------------------------------------------------------------

#define CALVORO_INSTANTIATE(Record)                                                                        \
    template struct RecordMember<Record>;                                                                  \
    template std::span<const RecordMember<Record>> gCALV_Members<Record>();                                \
    template std::span<const RecordMember<Record>* const> gCALV_DumpedMembers<Record>();                   \
    template std::span<const RecordMember<Record>* const> gCALV_StoredCopyMembers<Record>();               \
    template std::span<const DesignColumn<Record>> gCALV_DesignColumns<Record>(QAnyStringView);            \
    template const RecordMember<Record>* gCALV_FindMember<Record>(QAnyStringView);                         \
    template const RecordMember<Record>* gCALV_FindMemberByColumn<Record>(QAnyStringView, QAnyStringView); \
    template QString gCALV_MemberText<Record>(const RecordMember<Record>&, const Record&);                 \
    template qint64 gCALV_MemberNumber<Record>(const RecordMember<Record>&, const Record&);                \
    template bool gCALV_SetMemberNumber<Record>(const RecordMember<Record>&, Record&, qint64);             \
    template bool gCALV_SetMemberText<Record>(const RecordMember<Record>&, Record&, const QString&);       \
    template void gCALV_CopyMember<Record>(const RecordMember<Record>&, const Record&, Record&);           \
    template bool gCALV_SameMember<Record>(const RecordMember<Record>&, const Record&, const Record&);     \
    template ColumnValue gCALV_WriteColumn<Record>(const DesignColumn<Record>&, const Record&);            \
    template bool gCALV_ReadColumn<Record>(const RecordMember<Record>&, const MemberColumn&, Record&,      \
                                           const QString&);                                                \
    template void gCALV_KeepStoredCopies<Record>(Record&);                                                 \
    template const RecordMember<Record>* gCALV_StoredCopy<Record>(const RecordMember<Record>&);

CALVORO_INSTANTIATE(GroupDefinition)
CALVORO_INSTANTIATE(FieldDefinition)
CALVORO_INSTANTIATE(SpecificCommandDefinition)
#undef CALVORO_INSTANTIATE
