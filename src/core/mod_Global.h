#pragma once
#include <QString>
#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

// The design of one form in memory: fixed-layout records in global arrays, addressed by index.
// Records link to each other by numbers (group numbers, field order numbers), never by pointers,
// so that a record can be copied, stored and pasted without fixing anything up.
// Every array keeps a sentinel element 0; a free slot holds -1 in its id field and keeps its other
// contents until it is taken again.

constexpr int kMaxEnumConstants = 128;

// One group of the form. Element 0 of gaGroups is the form itself (the tree's root, Grpi 1).
// Links to other groups hold group numbers (Grpi = index + 1, 0 = none); lFirstField holds an order number.
// The iStored... copies are what the last load or successful store wrote, for the change log.
struct GroupDefinition {
    // the group exists in the server's group table (set by load and insert, cleared by delete)
    bool bInDatabase = false;
    int16_t Grpi = 0;  // group number = array index + 1; -1 marks a free slot
    bool bRepeatingGroup = false;
    int16_t lGroupLevel = 0;  // depth: 1 for a child of the root, one more per level below
    // label code of the group's caption; the link rebuild empties it for the root and for virtual groups
    QString sLabelCode;
    bool bShowGroupBox = false;      // a frame is drawn around the group
    bool bGroupInSingleOcc = false;  // group shown in SO
    bool bGroupInMultiOcc = false;   // group shown in MO
    bool bRichView = false;          // rich view; used on the root only
    int16_t lParentGroup = 0;        // Grpi of the parent group, 0 for the root
    // Grpi of the previous group under the same parent, 0 for the first
    int16_t lPreviousGroup = 0;
    int16_t lNextGroup = 0;   // Grpi of the next group under the same parent, 0 for the last
    int16_t lChildGroup = 0;  // Grpi of the first sub-group (real or virtual), 0 when none
    // nOmod of the first field, 0 when the group has sub-groups or no fields
    int16_t lFirstField = 0;
    // alignment mode: minus the own index = default, 0 = equal, plus the own index = specific
    int16_t lAlignmentGroupId = 0;
    // group made by the link rebuild to hold a run of fields that stands beside sub-groups; the link rebuild
    // marks the root virtual too
    bool bVirtualGroup = false;
    int16_t iGroupWidth = 0;  // width of the group in columns (1 for new and virtual groups)
    // number of sub-group nodes under the group's tree node; kept by the tree operations of the main window,
    // not stored
    int16_t iNrOfSubGroups = 0;
    QString sFrameDesc;  // frame text of the group's label (shown in the tree and the logs)
    QString sTabDesc;
    bool bChanged = false;             // changed since the last successful store
    QString sNodeKey;                  // node key of the group's tree node, empty when the group has no node
    bool bCheckBoxesOnly = false;      // every field of the group is a check box or an option set
    bool bNewPage = false;             // sub-groups begin on a new page in SO
    bool bNewPageMO = false;           // sub-groups begin on a new page in MO
    bool bPlaceBeside = false;         // the group is placed beside the previous group
    bool bCheckOnGroupBox = false;     // the first check box is drawn on the group's frame
    int16_t iStoredGroupWidth = 0;     // iGroupWidth as last stored
    int16_t iStoredGrpi = 0;           // Grpi as last stored
    int16_t iStoredFirstField = 0;     // lFirstField as last stored
    int16_t iStoredChildGroup = 0;     // lChildGroup as last stored
    int16_t iStoredNextGroup = 0;      // lNextGroup as last stored
    int16_t iStoredPreviousGroup = 0;  // lPreviousGroup as last stored
    int16_t iStoredParentGroup = 0;    // lParentGroup as last stored
    int16_t iStoredGroupLevel = 0;     // lGroupLevel as last stored
    bool bStoredCheckBoxesOnly = false;  // bCheckBoxesOnly as last stored
    bool bStoredVirtualGroup = false;    // bVirtualGroup as last stored; not logged (the save makes them)
};

// One field or picture (a picture has lControl 4). The index in gaFields is the field id.
// Links to other fields hold order numbers (nOmod, 0 = none); Grpi names the owning group.
// What a field added from the table-field picker while its domain stood unread (a read that failed) still
// takes from the domain once it is read, part by part: a part whose values the user sets in the property
// window meanwhile is the user's, and is left out.
namespace domain_derivation {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kControl = 1;        // the control and a check box's yes value
inline constexpr uint8_t kMaxDispLen = 2;     // the maximum display length and its link to the domain
inline constexpr uint8_t kMaxInpLen = 4;      // the maximum input length
inline constexpr uint8_t kDisplayFormat = 8;  // the display format and its link to the domain
inline constexpr uint8_t kUpperDefault =
    16;  // the default of a one-view form's "to" field: the highest value
// What the picker takes from the domain of every field it adds.
inline constexpr uint8_t kPicked = kControl | kMaxDispLen | kMaxInpLen | kDisplayFormat;
}  // namespace domain_derivation

struct FieldDefinition {
    bool bInDatabase = false;  // the field exists in the server's field tables
    int16_t lFieldId = 0;      // field id = array index; -1 marks a free slot
    int16_t iFieldXPos = 0;    // column of the field on the character grid
    int16_t iFieldYPos = 0;    // row of the field on the character grid
    QString sFieldName;        // field name (for a table field: table code, a dot and the column name)
    int16_t iElement = 0;      // array element of the field (1 for a plain field)
    bool bMultiCurrency = false;
    QString sDomainPackage;    // package of the field's domain; empty for a field without domain
    QString sDomainCode;       // code of the field's domain
    int16_t nDomainIndex = 0;  // index of the domain in gaDomains, 0 = none
    uint8_t lFieldType = 0;    // field type (FieldType code)
    QString sDisplayFormat;
    bool bLinkDisplFormatToDomain = false;  // display format taken from the domain
    int16_t iMinInpLen = 0;
    int16_t iMaxDispLen = 0;
    bool bLinkMaxDisplLenToDomain = false;  // maximum display length taken from the domain
    int16_t iMaxInpLen = 0;
    bool bLinkMaxInpLenToDomain = false;  // maximum input length taken from the domain
    int16_t iStartPosOfString = 0;        // start position within the string value
    bool bDefault = false;
    QString sMessage;  // message code shown for the field
    bool bEchoField = false;
    int16_t iFieldLength = 0;  // length of the field on the grid
    bool bMandatoryInput = false;
    QString sLanguageUnitExpression;  // expression of the field, stored as entered
    QString sLabelCode;               // label code of the field's label
    int16_t nZoomField = 0;           // zoom kind (ZoomType code)
    QString sZoomTo;                  // zoom target: session or menu code
    QString sZoomToParallelMenus;     // parallel menus of the zoom target
    QString sZoomReturnField;
    // field order number: the field's identity in links and its place in the field order
    int16_t nOmod = 0;
    // the values kept in the field's extension record of qxlmd302 (sInpRefExpr, sDefaultValue, bSyncField)
    // are present in memory
    bool bTable302Loaded = false;
    bool bHas302Record = false;  // the field's qxlmd302 record exists on the server
    // the field's qxlmd302 record is to be removed, when it exists, at the next store
    bool bRemove302 = false;
    QString sInpRefExpr;  // input reference expression; "1" for a new field
    QString sDefaultValue;
    bool bSyncField = false;
    // Grpi of the owning group (a virtual group for a field that stands beside sub-groups)
    int16_t Grpi = 0;
    int16_t lParentField = 0;        // nOmod of the parent field, 0 for a field directly under a group
    int16_t lNextField = 0;          // nOmod of the next field under the same parent, 0 for the last
    int16_t lChildField = 0;         // nOmod of the first child field, 0 when none
    bool bFollowUp = false;          // the field is the child of another field
    bool bImmediateBehind = false;   // placed immediately behind the previous field
    bool bFieldInSingleOcc = false;  // field shown in SO
    bool bFieldInMultiOcc = false;   // field shown in MO
    uint8_t nLabelAlignment = 0;     // label alignment value, kept and stored as is (2 for new fields)
    int16_t nLabelXPos = 0;          // column of the label
    bool bDependent = false;
    int32_t lLabelPosition = 0;  // label position (LabelPosition code; 1 for new fields)
    int16_t iLabelLengthSO = 0;  // label length in SO
    int16_t iLabelHeightSO = 0;  // label height in SO
    int16_t iLabelLengthMO = 0;  // label length in MO
    int16_t iLabelHeightMO = 0;  // label height in MO
    int16_t nFieldEndPos = 0;    // end column of the field
    int16_t iColumnId = 0;       // column id of the field
    int32_t lOptions = 0;        // option bits, kept and stored as is
    bool bIsViewField = false;
    int16_t iFieldHeight = 0;  // display height in rows
    int16_t iYesValue = 0;     // the value that means yes for a check-box field
    // constant of the parent option-set field to which this field is linked
    int16_t iLinkedConst = 0;
    QString sSearchField;
    QString sIconName;
    int16_t iZoomIndex = 0;
    int32_t lControl = 0;      // control type (ControlType code; 4 = picture, 5 = label only)
    int16_t iDataAli = 0;      // data alignment (DataAlignment code)
    bool bAutoEnable = false;  // child fields are enabled automatically
    bool bInGrid = false;
    bool bOccIndependentViewField = false;  // view field independent of the occurrence
    bool bTableFieldChecked = false;        // the table-definition values below have been fetched
    bool bIsTableField = false;             // the field comes from the main table's definition
    bool bTableMandatory = false;           // mandatory in the table definition
    QString sTableDefault;                  // default of the table definition
    bool bTableRef = false;                 // the table column refers to another table
    int16_t nTableNrOfElements = 0;         // number of elements in the table definition
    // index in gaTableFields of the table field the field was made from, 0 = none
    int16_t nTableFieldIndex = 0;
    QString sLabelDescSO;            // label text in SO
    QString sLabelDescMO;            // label text in MO
    QString sNodeKey;                // node key of the field's tree node, empty when it has none
    bool bChanged = false;           // changed since the last successful store (any table)
    bool bChanged301 = false;        // the field's definition record (qxlmd301) must be written
    bool bChanged302 = false;        // the field's extension record (qxlmd302) must be written
    bool bChanged308 = false;        // the field's layout-and-structure record (qxlmd308) must be written
    int16_t iStoredGrpi = 0;         // Grpi as last stored
    int16_t iStoredChildField = 0;   // lChildField as last stored
    int16_t iStoredNextField = 0;    // lNextField as last stored
    int16_t iStoredParentField = 0;  // lParentField as last stored
    bool bStoredFollowUp = false;    // bFollowUp as last stored
    int16_t iStoredOmod = 0;         // nOmod as last stored
    int16_t iStoredFieldXPos = 0;    // iFieldXPos as last stored
    int16_t iStoredFieldYPos = 0;    // iFieldYPos as last stored
    int16_t iStoredLabelXPos = 0;    // nLabelXPos as last stored
    int16_t iStoredFieldEndPos = 0;  // nFieldEndPos as last stored
    int16_t iStoredColumnId = 0;     // iColumnId as last stored
    // the technical-documentation status of the field's name has been asked of the server
    bool bDocuChecked = false;
    bool bDocuAvailable = false;  // a technical-documentation text exists for the field's name
    // left to derive from the domain, which stood unread when the picker added the field
    uint8_t nPendingDerivation = domain_derivation::kNone;
};

// One server domain that a field or table field uses, filled by the domain look-ups.
struct DomainDefinition {
    QString sDomain;        // package and domain code, the key of the entry
    int16_t lDataType = 0;  // data type (DomainDataType code); 0 = entry added but not loaded yet
    QString sDataTypeDesc;
    bool bIsCheckBox = false;  // the domain may be shown as a check box
    int16_t nYesValue = 0;     // the constant that means yes for a check-box domain
    QString sDisplayFormat;
    int16_t nDisplayFieldLength = 0;  // display length of the domain
    int16_t nDigb = 0;                // digits before the decimal separator
    int16_t nDiga = 0;                // digits after the decimal separator
    int16_t nLeng = 0;                // length of a string domain
    int16_t iMaxDispLen = 0;
    int16_t iMaxInpLen = 0;
    int16_t nNrOfConstants = 0;
    // descriptions of the enumeration constants
    std::array<QString, kMaxEnumConstants> asConstantDesc;
    // names of the enumeration constants: sDomain (package and domain code), a dot and the constant name
    std::array<QString, kMaxEnumConstants> asConstantName;
    bool bConstantsLoaded = false;
    bool bSegmented = false;
    // Decided once, as the domain's record is read: the server holds the domain with values that a field
    // can take (docs/databases.md). False while it is unread, and for one the server does not know or holds
    // with values no field can take.
    bool bGivesValues = false;
};

// One form command, hanging on the form, a group or a field.
struct SpecificCommandDefinition {
    bool bInDatabase = false;        // the command exists in the server's form-command table
    int16_t nSpecificCommandId = 0;  // slot id; -1 marks a free slot
    int16_t Grpi = 0;                // group of a group command, 0 otherwise
    int16_t lFieldId = 0;            // field index of a field command, 0 otherwise
    int16_t nSequenceNumber = 0;     // sequence number, part of the command's key
    // kind of command (CommandType code; the kinds named "session", "group" and "field" are used)
    uint8_t nCommandType = 0;
    // what the command hangs on: Grpi of the group, nOmod of the field, 0 for the session; -1 = the command
    // is deleted
    int16_t lLinkId = 0;
    QString sSpecificCommand;        // the command
    bool bChanged = false;           // changed since the last successful store
    int32_t lStoredLinkId = 0;       // lLinkId as last stored
    uint8_t nStoredCommandType = 0;  // nCommandType as last stored
};

// One entry of the field order: order number to field id.
struct FieldOrderEntry {
    int16_t nOmod = 0;     // order number of the field
    int32_t lFieldId = 0;  // index of the field in gaFields
    // -1 while the entry is not below the next entry's order number, else 0
    int16_t bOutOfOrder = 0;
};

// One field of the main table, or of a table that one of its reference fields refers to.
struct TableFieldDefinition {
    // index of the reference field whose table this entry was read from; 0 for a field of the main table
    int16_t nParentIndex = 0;
    QString sTableName;      // table code (package, module and table number)
    QString sFieldName;      // column name
    int16_t iElement = 0;    // element number of one element of an array column, 1 for a plain column
    QString sDomainPackage;  // package of the column's domain
    QString sDomainCode;     // code of the column's domain
    // label code; table code, a dot and the column name when the table gives none
    QString sLabelCode;
    QString sRefTable;        // code of the referenced table, empty when the column refers to none
    QString sRefPackage;      // package of the referenced table
    QString sRefModule;       // module of the referenced table
    QString sRefTableNumber;  // number of the referenced table
    QString sRefField;
    bool bMandatory = false;
    QString sInitialValue;
    bool bCombined = false;
    int16_t nDomainIndex = 0;    // index of the domain in gaDomains (not set for a combined column)
    QString sLabelDescSO;        // label text in SO
    int16_t iLabelLengthSO = 0;  // label length in SO
    int16_t iLabelHeightSO = 0;  // label height in SO
    // key of the entry's node in the table-field tree: "t_" and the entry's index
    QString sNodeKey;
    int16_t iNrOfElements = 0;  // number of elements of an array column, 0 for a plain column
};

// One icon picture fetched from the server for the property window.
struct IconFile {
    QString sIconName;
    QString sLocalFolder;  // the base folder's tmp folder, where the file was fetched to
    QString sFileName;     // file name given by the server
};

// The design arrays (element 0 is the sentinel of each).
extern std::vector<GroupDefinition> gaGroups;    // index = Grpi - 1
extern std::vector<FieldDefinition> gaFields;    // index = field id, 1 .. giNrOfFields
extern std::vector<DomainDefinition> gaDomains;  // 1 .. giNrOfDomains; 0 stands for "no domain"
extern std::vector<SpecificCommandDefinition> gaSpecificCommands;  // from 1
extern std::vector<FieldOrderEntry> gaFieldOrder;                  // from 1; 0 precedes entry 1
extern std::vector<TableFieldDefinition> gaTableFields;            // 1 .. giNrOfTableFields
extern std::vector<IconFile> gaIconFiles;                          // from 1

extern int16_t giNrOfFields;       // highest field index in use
extern int16_t giNrOfDomains;      // entries of gaDomains in use
extern int16_t giDomainsUBound;    // upper bound gaDomains is dimensioned to
extern int16_t giNrOfTableFields;  // entries of gaTableFields in use

// Every array back to its single sentinel element and every counter to 0; start-up runs it
// before the connection and the load.
void gGLOB_InitGlobalArrays();

// Writes every group, field, domain and form command to the log, one entry per record.
void gGLOB_DumpDefinitions();

// Clears every global of the core (arrays empty, counters, run state, log tick, fonts, message
// handler and cache, texts, enumerations, help, record, field-order and link state), as before a
// run's start-up. Tests call it between cases.
void gGLOB_ResetCoreState();

// ---- Slots and ids -------------------------------------------------------------------------------

// Group numbers and field ids are 16-bit: no slot may be created whose number would not fit.
constexpr int kMaxGroupSlots = std::numeric_limits<int16_t>::max();      // Grpi 1 .. 32767
constexpr int kMaxFieldSlots = std::numeric_limits<int16_t>::max() + 1;  // field ids 0 .. 32767

// Appends up to count free slots (Grpi -1, resp. lFieldId -1) without passing the limits above.
// Returns how many were appended.
int gGLOB_AddFreeGroupSlots(int count);
int gGLOB_AddFreeFieldSlots(int count);

// ---- Checked access ------------------------------------------------------------------------------
// Indexes that come from outside (server rows, clipboard text, settings, stored links) are looked up
// here: an index outside the array gives nullptr (false), never undefined behaviour. A slot inside
// the array is returned whether it is free or not; the caller tests the id field.

GroupDefinition* groupAt(qint64 index);
GroupDefinition* groupOfNumber(qint64 grpi);  // the group with group number grpi (index grpi - 1)
FieldDefinition* fieldAt(qint64 index);
DomainDefinition* domainAt(qint64 index);
// The domain at index when it gives values (bGivesValues); nullptr for no domain and for one that gives
// none. Whatever works out a field's format, lengths, control, default or place reads its domain here.
const DomainDefinition* domainGivingValuesAt(qint64 index);
// The field names a domain that gives it no values (unread, unknown to the server, or unusable): it keeps
// every value of its own, and nothing is worked out for it from the domain.
bool fieldKeepsItsOwnValues(const FieldDefinition& field);
SpecificCommandDefinition* specificCommandAt(qint64 index);
FieldOrderEntry* fieldOrderAt(qint64 index);
TableFieldDefinition* tableFieldAt(qint64 index);
IconFile* iconFileAt(qint64 index);

bool gGLOB_IsGroupIndex(qint64 index);
bool gGLOB_IsFieldIndex(qint64 index);
bool gGLOB_IsDomainIndex(qint64 index);
bool gGLOB_IsSpecificCommandIndex(qint64 index);

// ---- Numeric helpers -----------------------------------------------------------------------------
// Counters and positions of every integer width go through these. The result is computed wide and
// stored back only when it fits the variable's width: on overflow the variable keeps its value and
// the helper returns false, so a wrap can never corrupt a link or a position.

// The record widths: signed up to 32 bits, unsigned up to 16 (Byte). Mixing them never needs an
// unsigned 32-bit result, so a comparison of a negative value cannot turn into a huge one.
template <typename T>
concept DesignInteger =
    std::integral<T> && !std::same_as<T, bool> && (std::is_signed_v<T> ? sizeof(T) <= 4 : sizeof(T) <= 2);

template <DesignInteger T>
bool gGLOB_AddTo(T& value, qint64 amount) {
    // Values are at most 32 bits wide, so a sum within this range cannot overflow 64 bits.
    constexpr qint64 kLimit = qint64(1) << 40;
    if (amount > kLimit || amount < -kLimit) return false;
    const qint64 result = static_cast<qint64>(value) + amount;
    if (!std::in_range<T>(result)) return false;
    value = static_cast<T>(result);
    return true;
}

template <DesignInteger T>
bool gGLOB_SubtractFrom(T& value, qint64 amount) {
    if (amount == std::numeric_limits<qint64>::min()) return false;
    return gGLOB_AddTo(value, -amount);
}

template <DesignInteger T>
bool gGLOB_Increment(T& value) {
    return gGLOB_AddTo(value, 1);
}

template <DesignInteger T>
bool gGLOB_Decrement(T& value) {
    return gGLOB_AddTo(value, -1);
}

// a when a >= b, else b; on a tie the first argument wins. Mixed widths and signs compare by value.
template <DesignInteger A, DesignInteger B>
std::common_type_t<A, B> gGLOB_Max(A a, B b) {
    return std::cmp_greater_equal(a, b) ? static_cast<std::common_type_t<A, B>>(a)
                                        : static_cast<std::common_type_t<A, B>>(b);
}

// a when a <= b, else b; on a tie the first argument wins.
template <DesignInteger A, DesignInteger B>
std::common_type_t<A, B> gGLOB_Min(A a, B b) {
    return std::cmp_less_equal(a, b) ? static_cast<std::common_type_t<A, B>>(a)
                                     : static_cast<std::common_type_t<A, B>>(b);
}
