/*
 * Describes in constant tables how the members of group, field and form-command records map to the
 * server's columns, the clipboard text, the dump and the new-record defaults, and does the
 * reading, writing, copying and defaulting from those tables. A row holds a member pointer, and
 * std::visit picks the member's type, so one template serves the three record types. Writing goes
 * through a catalogue that merges the rows sharing a column and adds the constant columns; reading
 * goes row by row, with the codec undoing what writing did. The tables are constant and the lists
 * derived from them are built once on first use, so returned spans and row pointers stay valid. A
 * change of a member, column or codec is made in its row and in the codec switches, and writing
 * and reading must stay matched.
 */
#include "core/mod_Calvoro_Records_Members.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using G = GroupDefinition;
using F = FieldDefinition;
using C = SpecificCommandDefinition;
using enum ColumnCodec;
using enum ReadWidth;

// These names are compared by content through same(), so a caller may pass its own string. Code
// that keeps a name keeps one of these constants instead, because they outlive the call.
constexpr const char* k315 = "qxlmd315";
constexpr const char* k301 = "qxlmd301";
constexpr const char* k308 = "qxlmd308";
constexpr const char* k302 = "qxlmd302";
constexpr const char* k316 = "qxlmd316";

// ---- Column builders --------------------------------------------------------------------------------
// A column is named by its table and name, then its place in the record text, its place in the record
// the load fetches (0: not fetched), the width the server's dictionary gives it, and the value a new
// record holds in the member (its column's default in the server's schema).

constexpr MemberDefault noDefault{};
// A plain 0 picks this overload, as int matches exactly while a pointer needs a conversion; def(0)
// is therefore the number zero and not a null text.
constexpr MemberDefault def(int number) {
    return MemberDefault{.kind = MemberDefault::Kind::Number, .number = number};
}
// Only the pointer is kept, so the text must live as long as the program, as a literal does.
// setDefaults reads it as Latin-1.
constexpr MemberDefault def(const char* text) {
    return MemberDefault{.kind = MemberDefault::Kind::Text, .text = text};
}
// Marks a default that gCALV_SetDefaults writes but gCALV_SetNewRecordDefaults passes over. With
// slotKeeps(def(0)) on iFieldXPos, a slot that held 120 still holds 120 after the second function
// and holds 0 after the first.
constexpr MemberDefault slotKeeps(MemberDefault d) {
    d.slotKeeps = true;
    return d;
}
// These are the member's values, not the column's: a bool member takes 1 as true and 0 as false,
// while the YesNo codec stores false as 2.
constexpr MemberDefault yes = def(1);
constexpr MemberDefault no = def(0);
constexpr MemberDefault blank = def("");

// The position orders the written columns and the fetched number orders the fetched ones; the two
// differ where the record texts do, as for "chld" of qxlmd315 with 14 and 11. A fetched number of
// 0 also clears the read mark. The width bounds what reading accepts and does not limit writing.
constexpr MemberColumn column(const char* table, const char* name, int position, int fetched, int length,
                              ColumnCodec codec, MemberDefault byDefault, ReadWidth width = Bits16) {
    return MemberColumn{.table = table,
                        .column = name,
                        .position = position,
                        .codec = codec,
                        .width = width,
                        .read = fetched > 0,
                        .fetched = fetched,
                        .length = length,
                        .byDefault = byDefault};
}
// With the default width a value outside -32768 to 32767 is refused on reading. Members of eight
// bits pass Bits8, so that the range check matches what they can hold.
constexpr MemberColumn number(const char* table, const char* name, int position, int fetched, int length,
                              MemberDefault byDefault, ReadWidth width = Bits16) {
    return column(table, name, position, fetched, length, Number, byDefault, width);
}
// The width stays at its default here, because text codecs never go through the numeric range
// check.
constexpr MemberColumn text(const char* table, const char* name, int position, int fetched, int length,
                            MemberDefault byDefault = blank) {
    return column(table, name, position, fetched, length, Text, byDefault);
}
// A yes/no column is one digit wide.
constexpr MemberColumn yesNo(const char* table, const char* name, int position, int fetched,
                             MemberDefault byDefault) {
    return column(table, name, position, fetched, 1, YesNo, byDefault);
}
// Several members may share one column, each with its own bit counted from 0. Their rows must
// repeat the same table, name, position, fetched number and length, since the catalogue joins them
// by position. In the groups' "za_misc", bCheckOnGroupBox (bit 0) and bNewPageMO (bit 2) set
// together make 1 + 4 = 5.
constexpr MemberColumn flag(const char* table, const char* name, int position, int fetched, int length,
                            int bit, MemberDefault byDefault) {
    MemberColumn c = column(table, name, position, fetched, length, Bit, byDefault, Bits32);
    c.bit = bit;
    return c;
}
// A member kept in memory only, which a new record sets all the same.
constexpr MemberColumn notStored(MemberDefault byDefault) {
    // No table is named, so a search by table passes over the entry and the catalogue never sees
    // it, while the default still reaches the member.
    return MemberColumn{.byDefault = byDefault};
}
constexpr MemberColumn key(MemberColumn c) {
    c.key = true;
    return c;
}
// Keeps the column out of the catalogue, and so out of gCALV_DesignColumns. It is still listed by
// gCALV_StoredColumns and still read when it has a fetched number.
constexpr MemberColumn notWritten(MemberColumn c) {
    c.written = false;
    return c;
}
// The value the server's schema gives the column when a row is made without it. It replaces
// whatever default addMemberColumns derives from the record, and counts as a default even where
// the member has none of its own.
constexpr MemberColumn withColumnDefault(MemberColumn c, const char* value) {
    c.columnDefault = value;
    return c;
}
constexpr MemberColumn multibyte(MemberColumn c) {
    c.multibyte = true;
    return c;
}

// Sets a mark and checks nothing: gCALV_SetMemberText stores any text it is given, marked or not.
// Like the clipboard builders it takes the row by value and returns it changed, which lets the
// builders be nested.
template <class Record>
constexpr RecordMember<Record> asciiOnly(RecordMember<Record> member) {
    member.asciiOnly = true;
    return member;
}

// The order must be 1 or more. gCALV_StoredCopyMembers leaves out rows of order 0, and
// gCALV_StoredCopy reads 0 as "no copy kept". The label may be null, as it is for form commands.
template <class Record>
constexpr StoredCopy<Record> copy(MemberPointer<Record> member, const char* label, int order) {
    return StoredCopy<Record>{member, label, order};
}

// ---- Clipboard builders ---------------------------------------------------------------------------------

// One of the lines of the structure text, at its order; a link is shifted by a paste. The tag is the
// member's name in lower case unless given: three are spelt as the texts have always spelt them.
template <class Record>
constexpr RecordMember<Record> line(int order, RecordMember<Record> member,
                                    MemberLink link = MemberLink::None, const char* tag = nullptr) {
    member.clip = ClipPlace::Line;
    member.clipOrder = order;
    member.clipTag = tag;
    member.link = link;
    return member;
}
template <class Record>
constexpr RecordMember<Record> position(int order, RecordMember<Record> member) {
    member.clip = ClipPlace::Position;
    member.clipOrder = order;
    return member;
}
// Keeps the member out of the clipboard text. This suits state that belongs to one stored record,
// such as bInDatabase or the bChanged flags, and would be wrong for a pasted copy.
template <class Record>
constexpr RecordMember<Record> local(RecordMember<Record> member) {
    member.clip = ClipPlace::Never;
    return member;
}

constexpr MemberLink toGroup = MemberLink::Group;
constexpr MemberLink toField = MemberLink::Field;

// The member's name and pointer from one spelling, so that the two can never disagree.
#define CALVORO_MEMBER(Record, member) #member, &Record::member

// ---- Groups (qxlmd315) ----------------------------------------------------------------------------------

constexpr RecordMember<G> kGroupMembers[] = {
    local<G>({CALVORO_MEMBER(G, bInDatabase), {}}),
    // A new group's number is its slot's.
    line<G>(1,
            {CALVORO_MEMBER(G, Grpi),
             {key(number(k315, "grpi", 1, 1, 4, noDefault))},
             2,
             nullptr,
             copy<G>(&G::iStoredGrpi, "GroupId", 2)},
            toGroup),
    line<G>(19, {CALVORO_MEMBER(G, bRepeatingGroup), {yesNo(k315, "repe", 2, 2, no)}, 13, "Repeating Group"}),
    local<G>({CALVORO_MEMBER(G, lGroupLevel),
              {number(k315, "levl", 3, 3, 3, slotKeeps(def(0)))},
              3,
              nullptr,
              copy<G>(&G::iStoredGroupLevel, "GroupLevel", 8)}),
    line<G>(10, {CALVORO_MEMBER(G, sLabelCode), {text(k315, "labl", 4, 4, 17)}, 1, "GroupHeader"}),
    line<G>(11, {CALVORO_MEMBER(G, bShowGroupBox), {yesNo(k315, "fram", 5, 5, no)}, 12, "Show GroupBox"}),
    line<G>(12, {CALVORO_MEMBER(G, bGroupInSingleOcc), {yesNo(k315, "inso", 6, 6, yes)}, 14, "Group in SO"}),
    line<G>(13, {CALVORO_MEMBER(G, bGroupInMultiOcc), {yesNo(k315, "inmo", 7, 7, yes)}, 15, "Group in MO"}),
    local<G>({CALVORO_MEMBER(G, bRichView), {flag(k315, "za_misc", 20, 20, 4, 1, no)}, 0, "Rich View"}),
    line<G>(2,
            {CALVORO_MEMBER(G, lParentGroup),
             {number(k315, "pare", 8, 8, 4, def(0))},
             4,
             nullptr,
             copy<G>(&G::iStoredParentGroup, "ParentGroup", 3)},
            toGroup),
    line<G>(3,
            {CALVORO_MEMBER(G, lPreviousGroup),
             {number(k315, "prev", 9, 9, 4, def(0))},
             5,
             nullptr,
             copy<G>(&G::iStoredPreviousGroup, "PreviousGroup", 6)},
            toGroup),
    line<G>(4,
            {CALVORO_MEMBER(G, lNextGroup),
             {number(k315, "next", 10, 10, 4, def(0))},
             6,
             nullptr,
             copy<G>(&G::iStoredNextGroup, "NextGroup", 4)},
            toGroup),
    line<G>(5,
            {CALVORO_MEMBER(G, lChildGroup),
             {number(k315, "chld", 14, 11, 4, def(0))},
             7,
             nullptr,
             copy<G>(&G::iStoredChildGroup, "ChildGroup", 5)},
            toGroup),
    line<G>(6,
            {CALVORO_MEMBER(G, lFirstField),
             {number(k315, "fld1", 11, 12, 5, def(0))},
             8,
             nullptr,
             copy<G>(&G::iStoredFirstField, "FirstField", 7)},
            toField),
    // A new group aligns by default: minus its own index. The column is never 0 once written; a row
    // the server makes without it reads as the default alignment.
    line<G>(7, {CALVORO_MEMBER(G, lAlignmentGroupId),
                {withColumnDefault(column(k315, "algr", 12, 13, 4, AlignmentGroup, noDefault), "0")},
                10,
                "Alignmentgroup Id"}),
    line<G>(8, {CALVORO_MEMBER(G, bVirtualGroup), {yesNo(k315, "virt", 13, 14, no)}, 11}),
    line<G>(9, {CALVORO_MEMBER(G, iGroupWidth),
                {number(k315, "wdth", 15, 15, 4, def(1))},
                16,
                "New Page/Groups beside eachother",
                copy<G>(&G::iStoredGroupWidth, "New Page/Groups beside eachother", 1)}),
    local<G>({CALVORO_MEMBER(G, iNrOfSubGroups), {notStored(def(0))}, 9}),
    local<G>({CALVORO_MEMBER(G, sFrameDesc), {notStored(blank)}}),
    local<G>({CALVORO_MEMBER(G, sTabDesc), {notStored(blank)}}),
    local<G>({CALVORO_MEMBER(G, bChanged), {}}),
    local<G>({CALVORO_MEMBER(G, sNodeKey), {notStored(blank)}}),
    line<G>(14, {CALVORO_MEMBER(G, bCheckBoxesOnly),
                 {yesNo(k315, "za_cbox", 17, 17, slotKeeps(no))},
                 0,
                 nullptr,
                 copy<G>(&G::bStoredCheckBoxesOnly, "Checkboxes only", 9)}),
    line<G>(15,
            {CALVORO_MEMBER(G, bNewPage), {yesNo(k315, "za_newp", 18, 18, slotKeeps(no))}, 0, "New Page"}),
    line<G>(
        16,
        {CALVORO_MEMBER(G, bNewPageMO), {flag(k315, "za_misc", 20, 20, 4, 2, slotKeeps(no))}, 0, "New Page"}),
    line<G>(17, {CALVORO_MEMBER(G, bPlaceBeside),
                 {yesNo(k315, "za_besi", 19, 19, no)},
                 0,
                 "Group next to other group"}),
    line<G>(18, {CALVORO_MEMBER(G, bCheckOnGroupBox),
                 {flag(k315, "za_misc", 20, 20, 4, 0, no)},
                 0,
                 "Checkbox on Groupbox"}),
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
// A member added to the type without a row stops the build here. Only the counts are compared, so
// the new row must name the new member and not repeat an old one. Row order matters as well: where
// rows share a column, the first one gives the column its name and codec in the catalogue.
static_assert(std::size(kGroupMembers) == gCALV_MemberCount<G>,
              "every member of GroupDefinition needs a row");

// ---- Fields and pictures (qxlmd301, qxlmd308) and their table-field defaults (qxlmd302) -------------------

constexpr RecordMember<F> kFieldMembers[] = {
    local<F>({CALVORO_MEMBER(F, bInDatabase), {}}),
    // qxlmd301 places the row by its sequ; the joined qxlmd308 row and the qxlmd302 row follow it. A new
    // field's id is its slot's.
    local<F>({CALVORO_MEMBER(F, lFieldId),
              {key(number(k301, "sequ", 1, 1, 5, noDefault)), key(number(k308, "sequ", 1, 0, 5, noDefault)),
               key(number(k302, "sequ", 1, 2, 5, noDefault))},
              2}),
    position<F>(1, {CALVORO_MEMBER(F, iFieldXPos),
                    {number(k301, "xpos", 2, 2, 4, slotKeeps(def(0)))},
                    15,
                    nullptr,
                    copy<F>(&F::iStoredFieldXPos, "FieldXPosition", 7)}),
    position<F>(2, {CALVORO_MEMBER(F, iFieldYPos),
                    {number(k301, "ypos", 3, 3, 4, slotKeeps(def(0)))},
                    16,
                    nullptr,
                    copy<F>(&F::iStoredFieldYPos, "FieldYPosition", 8)}),
    line<F>(1, asciiOnly<F>({CALVORO_MEMBER(F, sFieldName),
                             {text(k301, "fldn", 4, 4, 17, slotKeeps(blank))},
                             1,
                             "FieldName"})),
    line<F>(11,
            {CALVORO_MEMBER(F, iElement), {column(k301, "elem", 5, 5, 4, Element, def(1))}, 10, "Element"}),
    line<F>(12, {CALVORO_MEMBER(F, bMultiCurrency),
                 {column(k301, "elem", 5, 5, 4, MultiCurrency, no)},
                 37,
                 "Multi Currency"}),
    line<F>(7, {CALVORO_MEMBER(F, sDomainPackage),
                {column(k301, "pacd", 6, 6, 2, OwnDomain, blank)},
                20,
                "DomainPackage"}),
    line<F>(8, {CALVORO_MEMBER(F, sDomainCode),
                {column(k301, "cdom", 7, 7, 12, OwnDomain, blank)},
                21,
                "DomainCode"}),
    local<F>({CALVORO_MEMBER(F, nDomainIndex), {notStored(def(0))}, 22}),
    // A new field takes the code of the field type "input".
    line<F>(9,
            {CALVORO_MEMBER(F, lFieldType), {number(k301, "typf", 8, 8, 3, def(1), Bits8)}, 23, "FieldType"}),
    line<F>(21,
            asciiOnly<F>(
                {CALVORO_MEMBER(F, sDisplayFormat), {text(k301, "difo", 9, 9, 30)}, 24, "Display Format"})),
    line<F>(22, {CALVORO_MEMBER(F, bLinkDisplFormatToDomain),
                 {yesNo(k301, "difl", 10, 10, yes)},
                 25,
                 "LinkDisplayFormat"}),
    local<F>(
        {CALVORO_MEMBER(F, iMinInpLen), {number(k301, "mini", 11, 11, 4, def(0))}, 26, "Min Input Length"}),
    line<F>(25, {CALVORO_MEMBER(F, iMaxDispLen),
                 {number(k301, "maxd", 12, 12, 4, def(1))},
                 27,
                 "Max Display Length"}),
    line<F>(26,
            {CALVORO_MEMBER(F, bLinkMaxDisplLenToDomain),
             {yesNo(k301, "mxdl", 13, 13, yes)},
             28,
             "Link Max Display Length"},
            MemberLink::None, "blinkmaxdisplentodomain"),
    line<F>(
        23,
        {CALVORO_MEMBER(F, iMaxInpLen), {number(k301, "maxi", 14, 14, 4, def(1))}, 29, "Max Input Length"}),
    line<F>(24, {CALVORO_MEMBER(F, bLinkMaxInpLenToDomain),
                 {yesNo(k301, "mxil", 15, 15, yes)},
                 30,
                 "Link Max Inp Length"}),
    line<F>(27, {CALVORO_MEMBER(F, iStartPosOfString),
                 {number(k301, "sttp", 16, 16, 4, def(1))},
                 31,
                 "StartPos String"}),
    line<F>(28, {CALVORO_MEMBER(F, bDefault), {yesNo(k301, "defa", 23, 21, no)}, 32, "Default"}),
    line<F>(29, {CALVORO_MEMBER(F, sMessage), {text(k301, "cmes", 24, 22, 12)}, 33, "Message"}),
    line<F>(30, {CALVORO_MEMBER(F, bEchoField), {yesNo(k301, "echo", 25, 23, yes)}, 34, "Echo"}),
    // A new picture is 20 wide.
    line<F>(31,
            {CALVORO_MEMBER(F, iFieldLength), {number(k301, "flen", 26, 24, 4, def(1))}, 17, "Field Length"},
            MemberLink::None, "ifieldlenght"),
    line<F>(32, {CALVORO_MEMBER(F, bMandatoryInput), {yesNo(k301, "mand", 28, 25, no)}, 35, "Mandatory"}),
    line<F>(33, asciiOnly<F>({CALVORO_MEMBER(F, sLanguageUnitExpression),
                              {text(k301, "dcex", 29, 26, 20)},
                              36,
                              "Lang Unit Expression"})),
    line<F>(13, {CALVORO_MEMBER(F, sLabelCode), {text(k301, "labl", 30, 27, 34)}, 11, "LabelCode"}),
    line<F>(34, {CALVORO_MEMBER(F, nZoomField),
                 {column(k301, "zoom", 18, 17, 3, ZoomKind, def(1), Bits8)},
                 0,
                 "Zoom Type"}),
    line<F>(35, {CALVORO_MEMBER(F, sZoomTo), {text(k301, "zprg", 19, 18, 15)}, 0, "Zoom To"}),
    // The column always holds "1", whatever the member holds.
    local<F>({CALVORO_MEMBER(F, sZoomToParallelMenus),
              {column(k301, "zopm", 20, 19, 1, ParallelMenu, blank)},
              0,
              "Parallel Menu"}),
    line<F>(
        36,
        asciiOnly<F>(
            {CALVORO_MEMBER(F, sZoomReturnField), {text(k301, "zret", 21, 20, 17)}, 0, "Zoom Return Field"})),
    // A new field's order number comes from the field order.
    line<F>(2,
            {CALVORO_MEMBER(F, nOmod),
             {number(k301, "omod", 27, 28, 5, noDefault)},
             3,
             nullptr,
             copy<F>(&F::iStoredOmod, "omod", 6)},
            toField),
    local<F>({CALVORO_MEMBER(F, bTable302Loaded), {}}),
    local<F>({CALVORO_MEMBER(F, bHas302Record), {}}),
    local<F>({CALVORO_MEMBER(F, bRemove302), {}}),
    line<F>(44, asciiOnly<F>({CALVORO_MEMBER(F, sInpRefExpr),
                              {multibyte(text(k302, "inpc", 11, 4, 65, def("1")))},
                              0,
                              "Input Ref Expression"})),
    line<F>(42, {CALVORO_MEMBER(F, sDefaultValue),
                 {multibyte(column(k302, "defa", 12, 5, 65, DefaultText, blank))},
                 0,
                 "Default Value"}),
    line<F>(43, {CALVORO_MEMBER(F, bSyncField),
                 {yesNo(k302, "za_prop", 14, 3, slotKeeps(no))},
                 0,
                 "Synchronized Field"}),
    line<F>(3,
            {CALVORO_MEMBER(F, Grpi),
             {number(k308, "grpi", 2, 1, 4, slotKeeps(def(0)))},
             4,
             nullptr,
             copy<F>(&F::iStoredGrpi, "GroupId", 4)},
            toGroup),
    line<F>(4,
            {CALVORO_MEMBER(F, lParentField),
             {number(k308, "pare", 18, 2, 5, def(0))},
             5,
             nullptr,
             copy<F>(&F::iStoredParentField, "ParentField", 1)},
            toField),
    line<F>(6,
            {CALVORO_MEMBER(F, lNextField),
             {number(k308, "next", 3, 3, 5, def(0))},
             6,
             nullptr,
             copy<F>(&F::iStoredNextField, "NextField", 2)},
            toField),
    line<F>(5,
            {CALVORO_MEMBER(F, lChildField),
             {number(k308, "chld", 7, 4, 5, def(0))},
             7,
             nullptr,
             copy<F>(&F::iStoredChildField, "ChildField", 3)},
            toField),
    local<F>({CALVORO_MEMBER(F, bFollowUp),
              {yesNo(k308, "fwup", 4, 5, slotKeeps(no))},
              8,
              nullptr,
              copy<F>(&F::bStoredFollowUp, "FollowUp", 5)}),
    line<F>(45, {CALVORO_MEMBER(F, bImmediateBehind),
                 {yesNo(k308, "behi", 5, 6, slotKeeps(no))},
                 9,
                 "Immediate Behind"}),
    line<F>(
        46,
        {CALVORO_MEMBER(F, bFieldInSingleOcc), {yesNo(k308, "inso", 6, 7, yes)}, 38, "Field In SingleOcc"}),
    line<F>(47,
            {CALVORO_MEMBER(F, bFieldInMultiOcc), {yesNo(k308, "inmo", 8, 8, yes)}, 39, "Field In MultiOcc"}),
    local<F>({CALVORO_MEMBER(F, nLabelAlignment), {number(k308, "lali", 10, 9, 3, def(2), Bits8)}}),
    position<F>(3, {CALVORO_MEMBER(F, nLabelXPos),
                    {number(k308, "lxpo", 11, 10, 4, slotKeeps(def(0)))},
                    12,
                    nullptr,
                    copy<F>(&F::iStoredLabelXPos, "LabelXPosition", 9)}),
    line<F>(48,
            {CALVORO_MEMBER(F, bDependent), {yesNo(k308, "depe", 12, 11, slotKeeps(no))}, 40, "Dependent"}),
    line<F>(16, {CALVORO_MEMBER(F, lLabelPosition),
                 {number(k308, "lpos", 13, 12, 3, def(1), Bits8)},
                 41,
                 "Label Position"}),
    line<F>(17, {CALVORO_MEMBER(F, iLabelLengthSO),
                 {number(k308, "llso", 14, 13, 4, def(0))},
                 13,
                 "Label Length SO"}),
    line<F>(18, {CALVORO_MEMBER(F, iLabelHeightSO),
                 {number(k308, "lhso", 15, 14, 4, def(1))},
                 42,
                 "Label Height SO"}),
    line<F>(19, {CALVORO_MEMBER(F, iLabelLengthMO),
                 {number(k308, "llmo", 16, 15, 4, def(999))},
                 14,
                 "Label Length MO"}),
    line<F>(20, {CALVORO_MEMBER(F, iLabelHeightMO),
                 {number(k308, "lhmo", 17, 16, 4, def(1))},
                 43,
                 "Label Height MO"}),
    position<F>(4, {CALVORO_MEMBER(F, nFieldEndPos),
                    {number(k308, "xend", 19, 17, 4, def(0))},
                    18,
                    nullptr,
                    copy<F>(&F::iStoredFieldEndPos, "FieldEndPosition", 10)}),
    position<F>(5, {CALVORO_MEMBER(F, iColumnId),
                    {number(k308, "colu", 20, 18, 4, slotKeeps(def(0)))},
                    19,
                    nullptr,
                    copy<F>(&F::iStoredColumnId, "ColumnId", 11)}),
    local<F>({CALVORO_MEMBER(F, lOptions), {number(k308, "optx", 21, 19, 4, slotKeeps(def(0)), Bits32)}}),
    line<F>(49, {CALVORO_MEMBER(F, bIsViewField), {yesNo(k308, "za_view", 23, 21, no)}, 0, "View field"}),
    line<F>(
        52,
        {CALVORO_MEMBER(F, iFieldHeight), {number(k308, "za_hght", 22, 20, 4, def(0))}, 0, "Display height"}),
    line<F>(
        53,
        {CALVORO_MEMBER(F, iYesValue), {number(k308, "za_yesv", 24, 22, 4, def(0), Bits8)}, 0, "Yes Value"}),
    line<F>(54, {CALVORO_MEMBER(F, iLinkedConst),
                 {number(k308, "za_cnst", 26, 24, 4, def(0), Bits8)},
                 0,
                 "Linked Value"}),
    line<F>(
        55,
        {CALVORO_MEMBER(F, sSearchField), {text(k308, "za_srch", 25, 23, 17)}, 0, "Field to search with"}),
    // Only the picture steps of the property window assign the icon.
    line<F>(56, {CALVORO_MEMBER(F, sIconName), {text(k308, "za_icon", 27, 25, 16)}, 0, "Icon name"}),
    line<F>(57,
            {CALVORO_MEMBER(F, iZoomIndex), {number(k308, "za_zind", 28, 26, 4, def(0))}, 0, "Zoom Index"}),
    // A new field is a label only; a new picture has the picture control.
    line<F>(
        58,
        {CALVORO_MEMBER(F, lControl), {number(k308, "ctrl", 29, 27, 3, def(5), Bits8)}, 0, "Control type"}),
    line<F>(59,
            {CALVORO_MEMBER(F, iDataAli), {number(k308, "za_adju", 30, 28, 3, def(2))}, 0, "Data alignment"}),
    line<F>(60, {CALVORO_MEMBER(F, bAutoEnable),
                 {yesNo(k308, "za_able", 31, 29, no)},
                 0,
                 "Auto en/disable children"}),
    line<F>(61, {CALVORO_MEMBER(F, bInGrid), {flag(k308, "za_misc", 32, 30, 4, 0, yes)}, 0, "Field in grid"}),
    line<F>(62, {CALVORO_MEMBER(F, bOccIndependentViewField),
                 {flag(k308, "za_misc", 32, 30, 4, 1, no)},
                 0,
                 "Occ independent"}),
    line<F>(37, {CALVORO_MEMBER(F, bTableFieldChecked), {}}),
    line<F>(10, {CALVORO_MEMBER(F, bIsTableField), {}}),
    line<F>(38, {CALVORO_MEMBER(F, bTableMandatory), {}, 44}),
    line<F>(39, {CALVORO_MEMBER(F, sTableDefault), {}, 45}),
    line<F>(40, {CALVORO_MEMBER(F, bTableRef), {}, 47}),
    line<F>(41, {CALVORO_MEMBER(F, nTableNrOfElements), {notStored(def(1))}, 46}, MemberLink::None,
            "ntablenrofelelements"),
    local<F>({CALVORO_MEMBER(F, nTableFieldIndex), {notStored(def(0))}}),
    line<F>(14, {CALVORO_MEMBER(F, sLabelDescSO), {notStored(blank)}}),
    line<F>(15, {CALVORO_MEMBER(F, sLabelDescMO), {notStored(blank)}}),
    local<F>({CALVORO_MEMBER(F, sNodeKey), {}}),
    local<F>({CALVORO_MEMBER(F, bChanged), {}}),
    local<F>({CALVORO_MEMBER(F, bChanged301), {}}),
    local<F>({CALVORO_MEMBER(F, bChanged302), {}}),
    local<F>({CALVORO_MEMBER(F, bChanged308), {}}),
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
    line<F>(51, {CALVORO_MEMBER(F, bDocuChecked), {}}),
    line<F>(50, {CALVORO_MEMBER(F, bDocuAvailable), {}}),
    local<F>({CALVORO_MEMBER(F, nPendingDerivation), {}}),
};
// A member may have columns in several tables, as lFieldId does, but only one in each, since a
// search by table returns the first match. Rows sharing a column keep their order: iElement stands
// before bMultiCurrency, so "elem" carries the Element codec in the catalogue and a search by
// column finds iElement.
static_assert(std::size(kFieldMembers) == gCALV_MemberCount<F>,
              "every member of FieldDefinition needs a row");

// ---- Form commands (qxlmd316) ---------------------------------------------------------------------------
// The editor makes no form command of its own: the server's form-commands session does.

constexpr RecordMember<C> kCommandMembers[] = {
    {CALVORO_MEMBER(C, bInDatabase)},
    {CALVORO_MEMBER(C, nSpecificCommandId), {}, 2},
    {CALVORO_MEMBER(C, Grpi), {}, 3},
    {CALVORO_MEMBER(C, lFieldId), {}, 4},
    // The key travels beside the record text, never in it.
    {CALVORO_MEMBER(C, nSequenceNumber), {key(notWritten(number(k316, "sern", 0, 2, 5, noDefault)))}, 5},
    {CALVORO_MEMBER(C, nCommandType),
     {number(k316, "btyp", 1, 1, 3, noDefault, Bits8)},
     6,
     nullptr,
     copy<C>(&C::nStoredCommandType, nullptr, 2)},
    {CALVORO_MEMBER(C, lLinkId),
     {number(k316, "sequ", 2, 4, 5, def(0))},
     7,
     nullptr,
     copy<C>(&C::lStoredLinkId, nullptr, 1)},
    // The command text is the server's: read, never written.
    {CALVORO_MEMBER(C, sSpecificCommand), {notWritten(text(k316, "mscf", 0, 3, 25))}, 1},
    {CALVORO_MEMBER(C, bChanged)},
    {CALVORO_MEMBER(C, lStoredLinkId)},
    {CALVORO_MEMBER(C, nStoredCommandType)},
};
// Position 0 belongs to columns that are not written, here "sern" and "mscf". A written column
// needs a position of its own, because the catalogue groups by it: two written columns both at 0
// would be merged into one.
static_assert(std::size(kCommandMembers) == gCALV_MemberCount<C>,
              "every member of SpecificCommandDefinition needs a row");

#undef CALVORO_MEMBER

// ---- Constant columns -------------------------------------------------------------------------------------
// Values the server's tables expect whatever the record holds; each is its column's default as well.

struct ConstantColumn {
    const char* table;
    const char* name;
    int position;
    // 0 when the load does not fetch the column, as in the member rows.
    int fetched;
    int length;
    // Chooses which of the two values below counts. The other one is a filler, 0 or null, and is
    // not looked at.
    bool isText;
    qint64 number;
    const char* text;
};

// The positions fill the gaps the member rows leave. In qxlmd301 the members take 1 to 16, 18 to
// 21 and 23 to 30, and the constants take 17 and 22. A constant put at a member's position would
// not be merged with it; both columns would be written.
constexpr ConstantColumn kConstants[] = {
    // The load reads the revision of the definitions that wrote a group.
    {k315, "za_revi", 16, 16, 4, false, kDefinitionsRevision, nullptr},
    {k301, "mult", 17, 0, 1, false, 2, nullptr},
    {k301, "zcsp", 22, 0, 1, false, 0, nullptr},
    {k308, "aggr", 9, 0, 1, false, 2, nullptr},
    {k302, "conv", 2, 0, 1, false, 0, nullptr},
    {k302, "adju", 3, 0, 1, false, 0, nullptr},
    {k302, "ille", 4, 0, 30, true, 0, ""},
    {k302, "lega", 5, 0, 30, true, 0, ""},
    {k302, "divf", 6, 0, 4, false, 0, nullptr},
    {k302, "rndm", 7, 0, 1, false, 0, nullptr},
    {k302, "rang", 8, 0, 30, true, 0, ""},
    {k302, "ranm", 9, 0, 30, true, 0, ""},
    {k302, "itfo", 10, 0, 30, true, 0, ""},
    {k302, "cnow", 13, 0, 30, true, 0, ""},
    {k302, "zb_mgui", 15, 0, 1, false, 1, nullptr},
    {k302, "zc_mcur", 16, 0, 1, false, 2, nullptr},
};

// ---- The form's key ---------------------------------------------------------------------------------------
// Every design table is keyed by the form (the key prefix of its record texts) and its id; the
// form-command texts carry the key beside them.

struct FormKeyColumn {
    const char* name;
    int length;
};
// The lengths add up to 25 characters. gCALV_StoredColumns lists these columns as text ahead of a
// table's other columns, in this order.
constexpr FormKeyColumn kFormKey[] = {{"clan", 1}, {"cpac", 2}, {"vers", 4}, {"rele", 2},
                                      {"cust", 4}, {"cmod", 3}, {"cfrm", 9}};
// Key columns the load fetches: the package of a table-field default's row.
struct FetchedKeyColumn {
    const char* table;
    const char* name;
    int fetched;
};
// Takes place 1 in the record fetched from qxlmd302; the member rows of that table start at 2 to
// leave room for it.
constexpr FetchedKeyColumn kFetchedKeys[] = {{k302, "cpac", 1}};

// ---- Table access
// ------------------------------------------------------------------------------------------

template <class Record>
std::span<const RecordMember<Record>> tableOf();
// Only the three record types specialised here have a table. A further type needs a table of rows,
// a specialisation and an instantiation at the end of the file.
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

// The null check comes first because a column kept in memory only has no table name, and a null
// name would otherwise compare equal to an empty one. Upper and lower case are told apart.
bool same(const char* a, QAnyStringView b) {
    return a && QAnyStringView::compare(QLatin1String(a), b) == 0;
}

// Rows whose order is 0 are left out, so 0 in a table means "not part of this list". Rows of equal
// order keep their table order through the stable sort. The pointers lead into the constant tables
// and stay valid for the whole run.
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
    // Each record type tries all five tables and keeps those in which it has written columns:
    // groups keep qxlmd315, form commands qxlmd316, and fields the other three.
    DesignColumnCatalogue() {
        for (const char* table : {k315, k301, k308, k302, k316}) addTable(table);
    }
    // Gives an empty span for a table in which this record type writes nothing. Otherwise the span
    // leads into the catalogue and lives as long as it does.
    std::span<const DesignColumn<Record>> of(QAnyStringView table) const {
        for (const auto& [name, columns] : tables_)
            if (same(name, table)) return columns;
        return {};
    }

  private:
    void addTable(const char* table) {
        // Keyed by position so that members sharing a column end up in one list and give one
        // column. For position 5 of qxlmd301 the list is iElement, then bMultiCurrency.
        std::map<int, std::vector<const RecordMember<Record>*>> byPosition;
        for (const RecordMember<Record>& m : tableOf<Record>())
            if (const MemberColumn* c = m.column(table); c && c->written)
                byPosition[c->position].push_back(&m);
        // Must come before the constants are added. Otherwise the groups' catalogue would hold the
        // field tables with nothing in them but constants.
        if (byPosition.empty()) return;
        std::vector<DesignColumn<Record>> columns;
        for (auto& [position, rows] : byPosition) {
            // Taken before the list is moved away in the next step. It points into the constant
            // table and not into the list, so it stays valid after the move.
            const MemberColumn* c = rows.front()->column(table);
            const auto& shared = members_.emplace_back(std::move(rows));
            columns.push_back(DesignColumn<Record>{.table = table,
                                                   .name = c->column,
                                                   .position = position,
                                                   .members = shared,
                                                   .codec = c->codec});
        }
        // Constants get no members; gCALV_WriteColumn answers them from the values kept here.
        for (const ConstantColumn& k : kConstants)
            if (same(k.table, table))
                columns.push_back(DesignColumn<Record>{.table = table,
                                                       .name = k.name,
                                                       .position = k.position,
                                                       .constantIsText = k.isText,
                                                       .constantNumber = k.number,
                                                       .constantText = k.text});
        // The constants were appended behind the members, so only this sort puts them in place: in
        // qxlmd301 "mult" (17) moves between "sttp" (16) and "zoom" (18).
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
    // bool is handled apart because std::in_range does not accept it, and because any number can
    // be stored in a bool as "not zero".
    if constexpr (std::is_same_v<T, bool>)
        return true;
    else
        return std::in_range<T>(value);
}

// Eight bits are read as unsigned, 16 and 32 bits as signed. A column read with Bits8 therefore
// refuses -1 as well as 256.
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
std::optional<qint64> numberIn(QStringView value, ReadWidth width) {
    // A column's characters come without blanks at their ends already; only a value that begins or
    // ends with some other white space is trimmed here.
    const auto plain = [](QChar c) { return c.unicode() > u' ' && c.unicode() < 0x7f; };
    const QStringView trimmed =
        !value.isEmpty() && plain(value.front()) && plain(value.back()) ? value : value.trimmed();
    // Blank counts as a stored 0 and not as an error, so the codec still runs on it: a blank
    // "elem" ends up as element 1.
    if (trimmed.isEmpty()) return 0;
    const std::optional<qint64> n = gCALV_DecimalNumber(trimmed);
    const auto [low, high] = rangeOf(width);
    // The test for "no number" has to come before the value is used. A number that is well formed
    // but too large is treated like no number: "300" read with Bits8 gives nothing and is not cut
    // down to 44.
    if (!n || *n < low || *n > high) return std::nullopt;
    return n;
}

}  // namespace

// Returns the place of the first character from code 128 up, or -1 when there is none, which
// includes empty text. Places count UTF-16 units from 0, so "abé" gives 2.
qsizetype gCALV_FirstNonAscii(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() >= 128) return i;
    return -1;
}

// Accepts one optional sign followed by the digits 0 to 9 and nothing else: blanks, separators and
// digits of other scripts give no value. It reports overflow as no value instead of wrapping.
std::optional<qint64> gCALV_DecimalNumber(QStringView digits) {
    qsizetype i = 0;
    const bool negative = !digits.isEmpty() && digits[0] == u'-';
    if (!digits.isEmpty() && (digits[0] == u'-' || digits[0] == u'+')) ++i;
    // Catches empty text and a sign standing alone. Without this test both would pass through the
    // loop below and come out as 0.
    if (i == digits.size()) return std::nullopt;
    // Up to 18 digits stay inside the range: read without a check at every digit.
    if (digits.size() - i <= 18) {
        qint64 n = 0;
        for (; i < digits.size(); ++i) {
            const char16_t c = digits[i].unicode();
            if (c < u'0' || c > u'9') return std::nullopt;
            n = n * 10 + (c - u'0');
        }
        return negative ? -n : n;
    }
    // Counted towards the negative end, whose magnitude is one larger.
    qint64 n = 0;
    for (; i < digits.size(); ++i) {
        const char16_t c = digits[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // The division rounds towards zero, which makes this the exact limit for the next step.
        // With n at -922337203685477580, digit 8 gives the limit -922337203685477580 and passes,
        // ending on the smallest 64-bit value; digit 9 gives -922337203685477579 and n lies below
        // it, so the number is refused before the multiplication can overflow.
        if (n < (std::numeric_limits<qint64>::min() + digit) / 10) return std::nullopt;
        n = n * 10 - digit;
    }
    if (negative) return n;
    // 9223372036854775808 without a minus sign reaches this point with n at the smallest value,
    // whose positive counterpart does not fit in 64 bits. Negating it would be undefined, so it is
    // refused.
    if (n == std::numeric_limits<qint64>::min()) return std::nullopt;
    return -n;
}

// These are the codecs whose value travels as text. A new text codec has to be added here and in
// the switches of gCALV_WriteColumn and gCALV_ReadColumn together, or the column's announced type
// and its written value disagree.
bool gCALV_IsTextCodec(ColumnCodec codec) {
    return codec == Text || codec == OwnDomain || codec == ParallelMenu || codec == DefaultText;
}

// ---- Rows -----------------------------------------------------------------------------------------------

template <class Record>
const MemberColumn* RecordMember<Record>::column(QAnyStringView table) const {
    // Entries that stand for no column are passed over. Null means that the member has no column
    // in this table, and callers that walk a whole table of rows rely on that to pick the rows
    // that matter.
    for (const MemberColumn& c : columns)
        if (c.stored() && same(c.table, table)) return &c;
    return nullptr;
}

template <class Record>
std::span<const RecordMember<Record>> gCALV_Members() {
    return tableOf<Record>();
}

// Four field members have a column in qxlmd302, and they come out by position: lFieldId (1),
// sInpRefExpr (11), sDefaultValue (12) and bSyncField (14). The key is among them, so a caller
// that wants only the default values must leave it out.
std::span<const RecordMember<FieldDefinition>* const> gCALV_TableFieldDefaultMembers() {
    static const std::vector<const RecordMember<F>*> rows = rowsOrderedBy<F>([](const RecordMember<F>& m) {
        const MemberColumn* c = m.column(k302);
        return c ? c->position : 0;
    });
    return rows;
}

template <class Record>
std::span<const RecordMember<Record>* const> gCALV_DumpedMembers() {
    // One list for each record type, built at the first call and kept. Members whose dump number
    // is 0, such as bNewPage, do not appear in it.
    static const std::vector<const RecordMember<Record>*> rows =
        rowsOrderedBy<Record>([](const RecordMember<Record>& m) { return m.dump; });
    return rows;
}

template <class Record>
std::span<const RecordMember<Record>* const> gCALV_StoredCopyMembers() {
    // The order is the one given in copy() and not the table's: for groups iGroupWidth comes
    // first, then Grpi, then lParentGroup.
    static const std::vector<const RecordMember<Record>*> rows =
        rowsOrderedBy<Record>([](const RecordMember<Record>& m) { return m.stored.order; });
    return rows;
}

// Finds the row that describes the copy itself: for the groups' Grpi it is the row of iStoredGrpi.
// This is why the copies have rows of their own in the tables although they have no column there.
template <class Record>
const RecordMember<Record>* gCALV_StoredCopy(const RecordMember<Record>& member) {
    if (member.stored.order == 0) return nullptr;
    // Two member pointers are equal only when they have the same type and name the same member, so
    // the comparison cannot mix up members of equal value.
    for (const RecordMember<Record>& row : tableOf<Record>())
        if (row.pointer == member.stored.copy) return &row;
    return nullptr;
}

template <class Record>
std::span<const DesignColumn<Record>> gCALV_DesignColumns(QAnyStringView table) {
    // One catalogue for each record type, built by the first call. It is never changed afterwards,
    // so the spans handed out may be kept.
    static const DesignColumnCatalogue<Record> catalogue;
    return catalogue.of(table);
}

// The same five tables, in the same order, are listed in the constructor of DesignColumnCatalogue.
// A new table must be added in both places, or it is known here and has no columns there.
std::span<const char* const> gCALV_DesignTables() {
    static constexpr const char* kTables[] = {k315, k301, k308, k302, k316};
    return kTables;
}

namespace {

template <class Record>
void setDefaults(Record& record) {
    // A member whose row gives no default keeps what it holds. The results of the setters are not
    // looked at, so a default in a row must suit its member: a number has to fit the member's
    // type, and a bool takes a number instead of a text.
    for (const RecordMember<Record>& m : tableOf<Record>()) {
        const MemberDefault& d = m.byDefault();
        if (d.kind == MemberDefault::Kind::Number)
            gCALV_SetMemberNumber(m, record, d.number);
        else if (d.kind == MemberDefault::Kind::Text)
            gCALV_SetMemberText(m, record, QLatin1String(d.text));
    }
}

}  // namespace

// Also overwrites the members marked slotKeeps, so it is meant for a record that starts from
// nothing. For a slot that is taken again, gCALV_SetNewRecordDefaults leaves those members alone.
template <class Record>
void gCALV_SetDefaults(Record& record) {
    setDefaults(record);
}

// A new record takes its defaults by copying them from one record that holds them all: records are
// made by the hundred in a paste, and a copied text shares its data.
template <class Record>
void gCALV_SetNewRecordDefaults(Record& record) {
    // Built once for each record type and then only read. The members it holds without a default
    // are never copied out of it, because the list below leaves them out.
    static const Record defaults = [] {
        Record r;
        setDefaults(r);
        return r;
    }();
    // Members without a default and members marked slotKeeps are left as the slot holds them. The
    // caller sets what depends on the slot afterwards: gCALV_InitGroupRecord fills Grpi and
    // lAlignmentGroupId, and a new field gets its lFieldId in the same way. That has to follow
    // this call where a default exists too, as for lFieldType, whose 1 is then replaced.
    static const std::vector<const RecordMember<Record>*> members = [] {
        std::vector<const RecordMember<Record>*> rows;
        for (const RecordMember<Record>& m : tableOf<Record>())
            if (m.byDefault().given() && !m.byDefault().slotKeeps) rows.push_back(&m);
        return rows;
    }();
    for (const RecordMember<Record>* m : members) gCALV_CopyMember(*m, defaults, record);
}

namespace {

bool isTextCodec(ColumnCodec codec) {
    return gCALV_IsTextCodec(codec);
}

QString valueText(const ColumnValue& value) {
    return value.isText ? value.text : QString::number(value.number);
}

// The member columns of one table, each column once, with the default a record of defaults writes.
template <class Record>
void addMemberColumns(const char* table, std::vector<StoredColumn>& out) {
    // A sample record filled with the defaults. Sending it through the normal write path gives
    // each column's default in the stored form and not in the member's.
    Record defaults;
    gCALV_SetDefaults(defaults);
    const std::span<const DesignColumn<Record>> written = gCALV_DesignColumns<Record>(QLatin1String(table));
    for (const RecordMember<Record>& m : tableOf<Record>()) {
        const MemberColumn* c = m.column(QLatin1String(table));
        if (!c) continue;
        const auto known = std::ranges::find_if(
            out, [&](const StoredColumn& s) { return same(s.name, QLatin1String(c->column)); });
        const bool given = m.byDefault().given();
        if (known != out.end()) {
            // A shared column has a default only if each member sharing it has one, since the
            // stored value is made from all of them together.
            known->hasDefault = known->hasDefault && given;
            continue;
        }
        StoredColumn column{.name = c->column,
                            .fetched = c->fetched,
                            .length = c->length,
                            .multibyte = c->multibyte,
                            .isText = isTextCodec(c->codec),
                            .hasDefault = given,
                            .defaultValue = {}};
        // Written columns take the value the codec makes from all members sharing them. For the
        // fields' "za_misc", bInGrid (bit 0) is on and bOccIndependentViewField (bit 1) is off,
        // which gives "1"; a yes/no default of no gives "2".
        if (c->written) {
            for (const DesignColumn<Record>& w : written)
                if (same(w.name, QLatin1String(c->column)))
                    column.defaultValue = valueText(gCALV_WriteColumn(w, defaults));
        } else {
            // A column that is not written has no entry in the catalogue, so the member's own text
            // stands in for the stored value.
            column.defaultValue = gCALV_MemberText(m, defaults);
        }
        out.push_back(column);
    }
    // Runs after all rows have been seen, because a later row sharing a column can still take its
    // default away. The clearing comes first and the schema's own default second: "algr" has no
    // member default, so its value is cleared and then set to "0".
    for (StoredColumn& column : out) {
        if (!column.hasDefault) column.defaultValue.clear();
        for (const RecordMember<Record>& m : tableOf<Record>())
            if (const MemberColumn* c = m.column(QLatin1String(table));
                c && c->columnDefault && same(c->column, QLatin1String(column.name))) {
                column.hasDefault = true;
                column.defaultValue = QLatin1String(c->columnDefault);
            }
    }
}

}  // namespace

// Lists the form's key, then the member columns, then the constants. This is not the order of the
// record text, and positions are not carried along. A name that is none of the design tables gives
// an empty list.
std::vector<StoredColumn> gCALV_StoredColumns(QAnyStringView table) {
    std::vector<StoredColumn> columns;
    // Both calls give a span over the same static array, so the found iterator can be compared
    // with the end of the second span.
    const auto designTable =
        std::ranges::find_if(gCALV_DesignTables(), [&](const char* t) { return same(t, table); });
    if (designTable == gCALV_DesignTables().end()) return columns;
    // From here on the table's own constant is used, which stays valid whatever happens to the
    // caller's string.
    const char* name = *designTable;
    for (const FormKeyColumn& k : kFormKey) {
        StoredColumn column{.name = k.name, .length = k.length, .isText = true, .defaultValue = {}};
        for (const FetchedKeyColumn& f : kFetchedKeys)
            if (same(f.table, table) && std::string_view(f.name) == k.name) column.fetched = f.fetched;
        columns.push_back(column);
    }
    // Collected in a list of their own, so that the search for an already known column name and
    // the pass that clears missing defaults touch member columns only and leave the key columns as
    // they are.
    std::vector<StoredColumn> members;
    // Groups and form commands have one table each. The remaining three tables, qxlmd301, qxlmd308
    // and qxlmd302, are all parts of a field record and fall to the last branch.
    if (same(k315, table))
        addMemberColumns<G>(name, members);
    else if (same(k316, table))
        addMemberColumns<C>(name, members);
    else
        addMemberColumns<F>(name, members);
    columns.insert(columns.end(), members.begin(), members.end());
    for (const ConstantColumn& k : kConstants) {
        if (!same(k.table, table)) continue;
        columns.push_back(
            StoredColumn{.name = k.name,
                         .fetched = k.fetched,
                         .length = k.length,
                         .isText = k.isText,
                         .hasDefault = true,
                         .defaultValue = k.isText ? QLatin1String(k.text) : QString::number(k.number)});
    }
    return columns;
}

// Gives the columns in the order in which the load receives them. For qxlmd302 that is "cpac" (1),
// "sequ" (2), "za_prop" (3), "inpc" (4) and "defa" (5). The sort is needed because
// gCALV_StoredColumns goes by table rows and puts constants last, although "za_revi" of qxlmd315
// is fetched between members.
std::vector<StoredColumn> gCALV_FetchedColumns(QAnyStringView table) {
    std::vector<StoredColumn> fetched;
    for (StoredColumn& column : gCALV_StoredColumns(table))
        if (column.fetched > 0) fetched.push_back(std::move(column));
    std::ranges::sort(fetched, {}, &StoredColumn::fetched);
    return fetched;
}

// The name must match the member's spelling exactly, including case; null when no row has it.
template <class Record>
const RecordMember<Record>* gCALV_FindMember(QAnyStringView name) {
    for (const RecordMember<Record>& m : tableOf<Record>())
        if (same(m.name, name)) return &m;
    return nullptr;
}

// Where members share a column this finds only the first row: "elem" gives iElement and never
// bMultiCurrency. To reach all members of a column, take the member list of its entry from
// gCALV_DesignColumns.
template <class Record>
const RecordMember<Record>* gCALV_FindMemberByColumn(QAnyStringView table, QAnyStringView column) {
    for (const RecordMember<Record>& m : tableOf<Record>())
        if (const MemberColumn* c = m.column(table); c && same(c->column, column)) return &m;
    return nullptr;
}

template <class Record>
QString gCALV_MemberText(const RecordMember<Record>& member, const Record& record) {
    // The words for a bool are the ones gCALV_SetMemberText accepts, so a text made here can be
    // read back. Integers are widened first, so that a member of eight bits is printed as a number
    // and not taken for a character.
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
    // A text member gives 0 even when its text is a number; a bool gives 0 or 1, which the yes/no
    // and bit codecs rely on.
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

// Returns false and leaves the member as it was when the member is a text or the value does not
// fit its type: 300 offered to an unsigned member of eight bits is refused and not cut down. A
// bool takes any number, with everything but 0 being true.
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
    // Text is stored as it comes. A bool takes exactly "True" or "False", so "true" and "1" are
    // refused. Other members need a whole number that fits. On a refusal the member keeps its
    // value.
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
    // One member pointer is applied to both records, so the types on the two sides always agree
    // and no conversion or range check is needed.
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
    // Constants are answered before anything else, as they have no members and front() below needs
    // at least one.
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
            // A field that is a table field stores its domain columns empty, although the members
            // may hold a domain. The test is compiled only for record types that have
            // bIsTableField, which lets the same template serve groups and form commands.
            if constexpr (requires { record.bIsTableField; })
                if (record.bIsTableField) return ColumnValue{.isText = true};
            return ColumnValue{.isText = true, .text = gCALV_MemberText(first, record)};
        case YesNo:
            // The stored form is 1 for yes and 2 for no. Reading takes only 1 as yes, so the pair
            // matches.
            return ColumnValue{.number = gCALV_MemberNumber(first, record) != 0 ? 1 : 2};
        case AlignmentGroup: {
            const qint64 n = gCALV_MemberNumber(first, record);
            // Moves the value one step away from zero so that the column never holds 0: 0 becomes
            // 1, 3 becomes 4 and -3 becomes -4. takeNumber takes the step back, and the two must
            // be changed together.
            return ColumnValue{.number = n >= 0 ? n + 1 : n - 1};
        }
        case Bit: {
            qint64 flags = 0;
            // Each member that is on adds its own bit, whichever row comes first. The look-up by
            // table cannot fail here, because the members were grouped by their column in this
            // very table.
            for (const RecordMember<Record>* m : column.members)
                if (gCALV_MemberNumber(*m, record) != 0) flags |= qint64(1) << m->column(table)->bit;
            return ColumnValue{.number = flags};
        }
        case Element:
        case MultiCurrency: {
            qint64 element = 0;
            // Two members share the column. A member that is on under the MultiCurrency codec wins
            // with -1 whatever the element is; otherwise the element's number is stored. Element 3
            // gives 3 with multi-currency off and -1 with it on, and the 3 is then not stored at
            // all.
            for (const RecordMember<Record>* m : column.members) {
                const qint64 n = gCALV_MemberNumber(*m, record);
                if (m->column(table)->codec == MultiCurrency && n != 0) return ColumnValue{.number = -1};
                if (m->column(table)->codec == Element) element = n;
            }
            return ColumnValue{.number = element};
        }
        case Number:
        // Stored as it is, like a plain number; this codec differs only on reading.
        case ZoomKind:
            break;
    }
    return ColumnValue{.number = gCALV_MemberNumber(first, record)};
}

namespace {

// A number column's value, already read in the column's range, into the member as its codec says.
template <class Record>
bool takeNumber(const RecordMember<Record>& member, const MemberColumn& column, Record& record, qint64 n) {
    // Undoes the work of gCALV_WriteColumn for one member. The column's range has been checked by
    // the caller, and gCALV_SetMemberNumber checks the member's own type after the conversion, so
    // a false result can still come from here.
    switch (column.codec) {
        case Bit:
            // Takes out this member's bit alone: from 5, bit 2 gives 1 and bit 1 gives 0.
            n = (n >> column.bit) & 1;
            break;
        case AlignmentGroup:
            // The way back from the shifted value: 4 gives 3, 1 gives 0 and -4 gives -3. A stored
            // 0, which writing never makes, gives -1.
            n = n >= 0 ? n - 1 : n + 1;
            break;
        case Element:
            // -1 is the mark for multi-currency and no element number, so the element falls back
            // to 1, as it does for a blank or 0.
            if (n == 0 || n == -1) n = 1;
            break;
        case MultiCurrency:
            // Only -1 switches the member on. Other values are element numbers and belong to the
            // member that shares the column.
            n = n == -1 ? 1 : 0;
            break;
        case ZoomKind:
            // Both values are read as 1, which is also the member's default; writing never turns
            // the 1 back into them.
            if (n == 0 || n == 32) n = 1;
            break;
        default:
            break;
    }
    return gCALV_SetMemberNumber(member, record, n);
}

}  // namespace

template <class Record>
bool gCALV_ReadColumn(const RecordMember<Record>& member, const MemberColumn& column, Record& record,
                      const QString& value) {
    // Returns false when the value cannot be taken, and the member then keeps what it had. Text,
    // yes/no and default-text columns are finished in this switch; the other codecs are numbers
    // and go on to the range check below.
    switch (column.codec) {
        case Text:
        case OwnDomain:
        case ParallelMenu:
            return gCALV_SetMemberText(member, record, value);
        case DefaultText:
            // The value is dropped, and reported as taken, unless bDefault is already set in the
            // record. bDefault comes from qxlmd301 and the value from qxlmd302, so the first must
            // be read before the second or the default value is lost.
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
    return read && takeNumber(member, column, record, *read);
}

// Does what gCALV_ReadColumn does for number and yes/no columns, from a view, so that no string
// has to be made for each value. It is not for text columns: their value would be parsed as a
// number and then refused by the text member.
template <class Record>
bool gCALV_ReadNumberColumn(const RecordMember<Record>& member, const MemberColumn& column, Record& record,
                            QStringView value) {
    if (column.codec == YesNo)
        return gCALV_SetMemberNumber(member, record, numberIn(value, Bits32) == 1 ? 1 : 0);
    const std::optional<qint64> read = numberIn(value, column.width);
    return read && takeNumber(member, column, record, *read);
}

// The entry for a value that is already a number. Text columns receive it as decimal digits
// through gCALV_ReadColumn. The range check is repeated here because the number has not passed
// through numberIn, which makes it for the other two readers.
template <class Record>
bool gCALV_ReadColumnNumber(const RecordMember<Record>& member, const MemberColumn& column, Record& record,
                            qint64 value) {
    if (isTextCodec(column.codec)) return gCALV_ReadColumn(member, column, record, QString::number(value));
    if (column.codec == YesNo) return gCALV_SetMemberNumber(member, record, value == 1 ? 1 : 0);
    const auto [low, high] = rangeOf(column.width);
    return value >= low && value <= high && takeNumber(member, column, record, value);
}

// Writes a column and reads it straight back, so that the record holds what a load would give
// after a save. Only the codecs that do not return each value unchanged are treated. Element 0
// becomes 1, and element 3 with multi-currency on becomes 1 with multi-currency still on.
template <class Record>
void gCALV_TakeValuesAsLoaded(Record& record) {
    for (const char* table : gCALV_DesignTables())
        for (const DesignColumn<Record>& column : gCALV_DesignColumns<Record>(QLatin1String(table))) {
            if (column.isConstant()) continue;
            if (column.codec != Element && column.codec != MultiCurrency && column.codec != ZoomKind)
                continue;
            // Worked out once before the members are changed. Taken anew inside the loop, the
            // value for the second member would depend on what the first had just been given.
            const ColumnValue written = gCALV_WriteColumn(column, record);
            for (const RecordMember<Record>* m : column.members)
                if (const MemberColumn* c = m->column(QLatin1String(table)); c && c->read)
                    gCALV_ReadColumn(*m, *c, record, QString::number(written.number));
        }
}

// Copies the current values into the members that keep the stored state. It overwrites the earlier
// copies, so a comparison between a member and its copy has to be made before this call.
template <class Record>
void gCALV_KeepStoredCopies(Record& record) {
    for (const RecordMember<Record>* m : gCALV_StoredCopyMembers<Record>()) {
        std::visit(
            [&](auto member, auto copy) {
                using From = std::remove_cvref_t<decltype(record.*member)>;
                using To = std::remove_cvref_t<decltype(record.*copy)>;
                // std::visit compiles this for each pairing of member types, those with a text
                // included, and the test keeps the cast away from them. Only numbers and yes/no
                // members are therefore copied, and a copy should be at least as wide as its
                // member, since the cast does not check the range.
                if constexpr (std::is_arithmetic_v<From> && std::is_arithmetic_v<To>)
                    record.*copy = static_cast<To>(record.*member);
            },
            m->pointer, m->stored.copy);
    }
}

// ---- Instantiations
// -----------------------------------------------------------------------------------------

#define CALVORO_INSTANTIATE(Record)                                                                         \
    template struct RecordMember<Record>;                                                                   \
    template std::span<const RecordMember<Record>> gCALV_Members<Record>();                                 \
    template std::span<const RecordMember<Record>* const> gCALV_DumpedMembers<Record>();                    \
    template std::span<const RecordMember<Record>* const> gCALV_StoredCopyMembers<Record>();                \
    template std::span<const DesignColumn<Record>> gCALV_DesignColumns<Record>(QAnyStringView);             \
    template const RecordMember<Record>* gCALV_FindMember<Record>(QAnyStringView);                          \
    template const RecordMember<Record>* gCALV_FindMemberByColumn<Record>(QAnyStringView, QAnyStringView);  \
    template QString gCALV_MemberText<Record>(const RecordMember<Record>&, const Record&);                  \
    template qint64 gCALV_MemberNumber<Record>(const RecordMember<Record>&, const Record&);                 \
    template bool gCALV_SetMemberNumber<Record>(const RecordMember<Record>&, Record&, qint64);              \
    template bool gCALV_SetMemberText<Record>(const RecordMember<Record>&, Record&, const QString&);        \
    template void gCALV_CopyMember<Record>(const RecordMember<Record>&, const Record&, Record&);            \
    template bool gCALV_SameMember<Record>(const RecordMember<Record>&, const Record&, const Record&);      \
    template ColumnValue gCALV_WriteColumn<Record>(const DesignColumn<Record>&, const Record&);             \
    template bool gCALV_ReadColumn<Record>(const RecordMember<Record>&, const MemberColumn&, Record&,       \
                                           const QString&);                                                 \
    template bool gCALV_ReadNumberColumn<Record>(const RecordMember<Record>&, const MemberColumn&, Record&, \
                                                 QStringView);                                              \
    template bool gCALV_ReadColumnNumber<Record>(const RecordMember<Record>&, const MemberColumn&, Record&, \
                                                 qint64);                                                   \
    template void gCALV_KeepStoredCopies<Record>(Record&);                                                  \
    template void gCALV_TakeValuesAsLoaded<Record>(Record&);                                                \
    template void gCALV_SetDefaults<Record>(Record&);                                                       \
    template void gCALV_SetNewRecordDefaults<Record>(Record&);                                              \
    template const RecordMember<Record>* gCALV_StoredCopy<Record>(const RecordMember<Record>&);

// The template bodies stand in this source file, so other files can link only to what is
// instantiated here. A new template function needs its line in the macro, and a new record type a
// line of its own below.
CALVORO_INSTANTIATE(GroupDefinition)
CALVORO_INSTANTIATE(FieldDefinition)
CALVORO_INSTANTIATE(SpecificCommandDefinition)
#undef CALVORO_INSTANTIATE
