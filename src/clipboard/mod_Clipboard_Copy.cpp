// The copy of a subtree and the debug view of one node: both write the structure XML text, the
// copy with new ids from small numbers up, the debug view with the record's own.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <variant>
#include <vector>

#include "clipboard/mod_Clipboard.h"
#include "clipboard/mod_Clipboard_Copy.h"
#include "clipboard/mod_Clipboard_Xml.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "core/mod_Pointers_Walk.h"
#include "platform/SafeFile.h"
#include "platform/Services.h"

// Walks the group or field records below one node and builds the structure XML in msXmlText, which
// then goes to the clipboard or to a numbered file in the tmp folder. gCLIP_CopyStructure drives
// the run: it rebuilds the links, clears the id maps and the written marks, writes header and
// element tree, and hands the finished text on. The writers go down through child links by
// recursion and along siblings in loops. Text, indentation, maps and marks are shared variables,
// so one run must end before the next starts.
int32_t giDebugFileNr = 0;

namespace {

const QString kTitle = QStringLiteral("Calvoro");

// Indexed by the number a record link holds in the form; the value is the id given in the copy, 0
// while none is given.
std::vector<int32_t> maGroupIdMap;
int32_t mlLastGroupId = 0;
std::vector<int32_t> maFieldIdMap;
int32_t mlLastFieldId = 0;
// The copied group: its links to groups beside and above it are written as 0.
int32_t mlTopGroupIndex = -1;
// Records written by this copy, so that a broken chain of links cannot run round for ever.
std::vector<bool> maGroupWritten;
std::vector<bool> maFieldWritten;

// The marks take their size from the arrays as they stand now, so this runs after the links are
// rebuilt: takeGroup and takeField refuse an index beyond the marks, and that record would be left
// out of the copy.
void resetMaps() {
    maGroupIdMap.assign(2, 0);
    maFieldIdMap.assign(2, 0);
    mlLastGroupId = mlLastFieldId = 0;
    maGroupWritten.assign(gaGroups.size(), false);
    maFieldWritten.assign(gaFields.size(), false);
}

// v must not be negative, as the cast would turn it into a huge size; both callers answer 0 for
// such numbers first. The reference holds only until the next call, which may resize the vector.
int32_t& mapEntry(std::vector<int32_t>& map, int32_t v) {
    if (size_t(v) >= map.size()) map.resize(size_t(v) + 1, 0);
    return map[size_t(v)];
}

// A record's number as the text writes it.
using IdMapper = int32_t (*)(int32_t);
int32_t asHeld(int32_t v) {
    return v;
}

// Both forms share this walk over the rows and differ only in the two mappers passed in. The tags
// in zeroed are id rows to be written as 0.
template <class Record>
void appendRows(const std::vector<ClipRow<Record>>& rows, const Record& record, IdMapper groupId,
                IdMapper fieldId, const std::vector<QString>& zeroed = {}) {
    for (const ClipRow<Record>& row : rows) {
        const ClipValue value = std::visit(
            [&](auto member) -> ClipValue {
                using T = std::remove_cvref_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, QString>) {
                    return record.*member;
                } else {
                    const int32_t v = record.*member;
                    if (row.id == ClipId::None) return int64_t(v);
                    // Tested before the mapper is called: mapping a link to a group outside the
                    // copy would use up a new id, and the paste wants the group numbers 1 to n
                    // once each.
                    if (std::find(zeroed.begin(), zeroed.end(), row.tag) != zeroed.end()) return int64_t(0);
                    return int64_t(row.id == ClipId::Group ? groupId(v) : fieldId(v));
                }
            },
            row.member);
        msXmlText += mCLIP_PropertyElement(row.tag, value);
    }
}

// Slot 0 can hold a group, so only negative indexes are refused here, whereas takeField refuses 0
// as well.
bool takeGroup(int32_t index) {
    if (index < 0 || size_t(index) >= maGroupWritten.size() || maGroupWritten[size_t(index)]) return false;
    maGroupWritten[size_t(index)] = true;
    return true;
}

bool takeField(int32_t index) {
    if (index <= 0 || size_t(index) >= maFieldWritten.size() || maFieldWritten[size_t(index)]) return false;
    maFieldWritten[size_t(index)] = true;
    return true;
}

void appendLine(QStringView tag, bool closing) {
    msXmlText += msIndent;
    msXmlText += closing ? mCLIP_CloseTag(tag) : mCLIP_OpenTag(tag);
    msXmlText += kClipCrLf;
}

// The chain of fields from an order number on, each with its follow-ups.
void appendFieldChain(int32_t omod, bool bToClipboard) {
    // Order numbers are not array indexes, so each link is looked up first. A lookup that gives 0
    // or less, or a field already written, ends the chain there.
    while (omod > 0) {
        const int32_t i = gPTR_FieldOfOrder(omod);
        if (!takeField(i)) return;
        mCLIP_WriteFieldElement(i, bToClipboard);
        omod = gaFields[size_t(i)].lNextField;
    }
}

// The debug file's stylesheet instruction takes the place of the line break after the prolog.
void mCLIP_InsertStylesheetPI() {
    const qsizetype prologEnd = msXmlText.indexOf(QLatin1String("?>"));
    const qsizetype body = msXmlText.indexOf(mCLIP_OpenTag(u"body"));
    if (prologEnd < 0 || body < 0) return;
    // The 2 is the length of "?>". Everything between the prolog and the body tag is replaced, so
    // an instruction already standing there would not be doubled.
    msXmlText = msXmlText.left(prologEnd + 2) + kClipCrLf +
                QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"cvr.xsl\"?>") + kClipCrLf +
                msXmlText.mid(body);
}

// Writes tmp/name anew, whole, in UTF-8; tells the user and answers false when that fails. The tmp
// folder must be a real folder, and a link planted at the file's place gives way to the new file:
// either would otherwise carry the write to a file outside the tmp folder.
bool writeTempFile(const QString& name, const QString& text) {
    const QString folder = gCLIP_TempFolder();
    const QString path = QDir(folder).filePath(name);
    QString reason;
    if (QFileInfo(folder).isSymLink()) {
        reason = QStringLiteral("the folder %1 is a symbolic link").arg(folder);
    } else {
        const platform::FileOutcome written =
            platform::writeFileWhole(path, text.toUtf8(), {.replaceLink = true, .folderNotLink = true});
        if (written) return true;
        reason = written.cause;
    }
    // The path as a person reads it: no "bin/.." of the base folder, the system's separators.
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(path));
    platform::dialogs().messageBox(QStringLiteral("The file %1 could not be written: %2.").arg(shown, reason),
                                   platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, kTitle);
    return false;
}

bool mCLIP_WriteDebugStylesheet() {
    // The flag is set only after a successful write, so a failed one is tried again with the next
    // debug view.
    if (gbStylesheetWritten) return true;
    if (!writeTempFile(QStringLiteral("cvr.xsl"), gCLIP_DebugStylesheet())) return false;
    gbStylesheetWritten = true;
    return true;
}

QString debugFileName(int32_t number) {
    return QStringLiteral("cvr%1.xml").arg(number);
}

bool writeDebugFile() {
    if (!mCLIP_WriteDebugStylesheet()) return false;
    mCLIP_InsertStylesheetPI();
    // The counter moves on only once the file is written: after cvr3.xml a failed write leaves it
    // at 3, and the next attempt uses cvr4.xml again.
    const int32_t number = giDebugFileNr + 1;
    if (!writeTempFile(debugFileName(number), msXmlText + kClipCrLf)) return false;
    giDebugFileNr = number;
    return true;
}

// The destructor puts the default pointer back on every way out of the copy, early returns
// included.
struct HourglassPointer {
    HourglassPointer() { platform::dialogs().setMousePointer(platform::PointerHourglass); }
    ~HourglassPointer() { platform::dialogs().setMousePointer(platform::PointerDefault); }
};

}  // namespace

// An id is given at the first mention, even if that is a link to a group written later. If 7, 3
// and 7 come in turn, they become 1, 2 and 1, so links and the records they name agree.
int32_t mCLIP_MapGroupId(int32_t v) {
    if (v <= 0) return 0;
    int32_t& entry = mapEntry(maGroupIdMap, v);
    if (entry <= 0) entry = ++mlLastGroupId;
    return entry;
}

// Given ids start at 10, so an entry up to 9 means none yet. Order numbers 37, 5 and 37 in turn
// become 10, 20 and 10.
int32_t mCLIP_MapFieldId(int32_t v) {
    if (v <= 0) return 0;
    int32_t& entry = mapEntry(maFieldIdMap, v);
    if (entry <= 9) entry = mlLastFieldId += 10;
    return entry;
}

void mCLIP_GroupPropsXml(int32_t index, bool bToClipboard) {
    mCLIP_ChangeIndent(true);
    if (!bToClipboard) {
        appendRows(gCLIP_GroupRows(), gaGroups[size_t(index)], asHeld, asHeld);
    } else if (index == mlTopGroupIndex) {
        appendRows(
            gCLIP_GroupRows(), gaGroups[size_t(index)], mCLIP_MapGroupId, mCLIP_MapFieldId,
            {QStringLiteral("lparentgroup"), QStringLiteral("lpreviousgroup"), QStringLiteral("lnextgroup")});
    } else {
        appendRows(gCLIP_GroupRows(), gaGroups[size_t(index)], mCLIP_MapGroupId, mCLIP_MapFieldId);
    }
    mCLIP_ChangeIndent(false);
}

void mCLIP_FieldPropsXml(int32_t index, bool bToClipboard) {
    mCLIP_ChangeIndent(true);
    const FieldDefinition& field = gaFields[size_t(index)];
    // The position rows must stay out of the clipboard form: the paste compares the lines with
    // gCLIP_FieldRows and refuses any line beyond them.
    if (bToClipboard) {
        appendRows(gCLIP_FieldRows(), field, mCLIP_MapGroupId, mCLIP_MapFieldId);
    } else {
        appendRows(gCLIP_FieldRows(), field, asHeld, asHeld);
        appendRows(gCLIP_FieldPositionRows(), field, asHeld, asHeld);
    }
    mCLIP_ChangeIndent(false);
}

void mCLIP_WriteGroupElement(int32_t index, bool bToClipboard) {
    mCLIP_ChangeIndent(true);
    appendLine(u"group", false);
    mCLIP_ChangeIndent(true);
    appendLine(u"groupprops", false);
    mCLIP_GroupPropsXml(index, bToClipboard);
    appendLine(u"groupprops", true);
    mCLIP_ChangeIndent(false);
    if (bToClipboard) {
        // Group links count from 1, so that 0 can mean none: a link of 4 names slot 3. The field
        // chain is followed only when there is no child group.
        int32_t e = gaGroups[size_t(index)].lChildGroup;
        if (e == 0) {
            appendFieldChain(gaGroups[size_t(index)].lFirstField, bToClipboard);
        } else {
            // A group already marked ends the loop, which also drops whatever its chain would have
            // led to.
            while (e > 0 && takeGroup(e - 1)) {
                mCLIP_WriteGroupElement(e - 1, bToClipboard);
                e = gaGroups[size_t(e - 1)].lNextGroup;
            }
        }
    }
    appendLine(u"group", true);
    mCLIP_ChangeIndent(false);
}

void mCLIP_WriteFieldElement(int32_t index, bool bToClipboard) {
    mCLIP_ChangeIndent(true);
    appendLine(u"field", false);
    mCLIP_ChangeIndent(true);
    appendLine(u"fieldprops", false);
    mCLIP_FieldPropsXml(index, bToClipboard);
    appendLine(u"fieldprops", true);
    mCLIP_ChangeIndent(false);
    // The follow-ups go inside this element, before its closing tag, because the paste checks
    // lChildField against the nesting.
    if (bToClipboard) appendFieldChain(gaFields[size_t(index)].lChildField, bToClipboard);
    appendLine(u"field", true);
    mCLIP_ChangeIndent(false);
}

QString gCLIP_TempFolder() {
    // cleanPath works on the text of the path and resolves no links, so writeTempFile can still
    // see that the folder itself is a symbolic link.
    return QDir::cleanPath(QDir(gsBaseDir).absoluteFilePath(QStringLiteral("tmp")));
}

QString gCLIP_DebugFilePath(int32_t number) {
    return QDir(gCLIP_TempFolder()).filePath(debugFileName(number));
}

bool gCLIP_CopyStructure(const QString& sNodeKey, bool bToClipboard) {
    miIndentLevel = 0;
    msIndent.clear();
    HourglassPointer hourglass;
    // The copy follows the tree as the developer sees it.
    gPTR_RebuildPointers();
    resetMaps();

    const int32_t index = gCALV_lIndexOfKey(sNodeKey);
    const bool field = gCALV_bIsFieldKey(sNodeKey);
    // A key that leads to no valid record ends here, before msXmlText is touched: the clipboard
    // keeps its content and no file is written.
    if (field ? !gGLOB_IsFieldIndex(index) : !gGLOB_IsGroupIndex(index)) return false;
    mlTopGroupIndex = field ? -1 : index;

    msXmlText = mCLIP_OpenTag(u"body") + kClipCrLf;
    mCLIP_ChangeIndent(true);
    msXmlText += mCLIP_HeaderXml();
    appendLine(u"definition", false);
    if (field) {
        // The top record is marked by hand, since no chain led to it; without the mark, a link
        // back to it would write it a second time inside itself.
        takeField(index);
        mCLIP_WriteFieldElement(index, bToClipboard);
    } else {
        takeGroup(index);
        mCLIP_WriteGroupElement(index, bToClipboard);
    }
    appendLine(u"definition", true);
    mCLIP_ChangeIndent(false);
    // No line break follows, as the paste refuses text after the closing body tag; the debug file
    // adds its own.
    msXmlText += mCLIP_CloseTag(u"body");
    msXmlText.prepend(kClipProlog + kClipCrLf);

    if (!bToClipboard) return writeDebugFile();
    // Stamped last, when the text is complete, because the paste tests the check value against the
    // whole text before it reads any element.
    mCLIP_StampCheckValue();
    platform::clipboard().setText(msXmlText);
    return true;
}

void gCLIP_ResetState() {
    // The next debug file is cvr1.xml again and takes the place of one left in the tmp folder.
    giDebugFileNr = 0;
    msXmlText.clear();
    miIndentLevel = 0;
    msIndent.clear();
    maGroupIdMap.clear();
    maFieldIdMap.clear();
    mlLastGroupId = mlLastFieldId = 0;
    mlTopGroupIndex = -1;
}
