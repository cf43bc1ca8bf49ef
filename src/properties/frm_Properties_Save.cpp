// Copying the controls back into the record the window shows: every property that really changes
// is logged as one line, sets the change flag of the design table that holds it and, in the end,
// the unsaved-changes flag; the node of the record gets its new text (and a field its new image).
#include "properties/PropertyControlIds.h"
#include <limits>
#include <type_traits>
#include <variant>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

namespace {

// A new value as the controls give it: a check box's tick, a number (item data, a computed length)
// or the text of a box.
using NewValue = std::variant<bool, qint64, QString>;

QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

template <class T>
QString storedText(const T& value) {
    if constexpr (std::is_same_v<T, bool>)
        return boolText(value);
    else if constexpr (std::is_same_v<T, QString>)
        return value;
    else
        return QString::number(qint64(value));
}

QString newText(const NewValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return boolText(*b);
    if (const qint64* n = std::get_if<qint64>(&value)) return QString::number(*n);
    return std::get<QString>(value);
}

// The number a value stands for in a whole-number field: a box's text is read as the number it
// begins with (0 when none), and any number is held to the field's range.
template <class T>
T numberFor(const NewValue& value) {
    qint64 n = 0;
    if (const bool* b = std::get_if<bool>(&value))
        n = *b ? -1 : 0;
    else if (const qint64* v = std::get_if<qint64>(&value))
        n = *v;
    else
        n = mVAL_lValue(std::get<QString>(value));
    return T(std::clamp<qint64>(n, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Compares, logs and assigns one property; the log line starts with the record's own prefix.
template <class T>
void assignAndLog(const QString& prefix, bool& changed, T& field, const NewValue& value,
                  const QString& label) {
    T converted{};
    if constexpr (std::is_same_v<T, QString>) {
        converted = newText(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (const bool* b = std::get_if<bool>(&value))
            converted = *b;
        else
            converted = numberFor<qint64>(value) != 0;
    } else {
        converted = numberFor<T>(value);
    }
    if (converted == field) return;
    gGLOB_WriteLog(prefix + label + QStringLiteral(" changed from ") + storedText(field) +
                   QStringLiteral(" to ") + storedText(converted));
    changed = true;
    field = converted;
}

QString fieldPrefix(const FieldDefinition& f) {
    return QStringLiteral("Field '") + (f.sFieldName + QStringLiteral(" - ") + f.sLabelDescSO).trimmed() +
           QStringLiteral("' : ");
}

QString groupPrefix(const GroupDefinition& g) {
    return QStringLiteral("Group '") + (g.sLabelCode + QStringLiteral(" - ") + g.sFrameDesc).trimmed() +
           QStringLiteral("' : ");
}

QString prefixOf(const FieldDefinition& f) {
    return fieldPrefix(f);
}
QString prefixOf(const GroupDefinition& g) {
    return groupPrefix(g);
}

// The change flag of the design table that stores the member.
bool& changeFlag(FieldDefinition& f, const RecordMember<FieldDefinition>& member) {
    const QLatin1String table(member.columns[0].table ? member.columns[0].table : "");
    if (table == QLatin1String("qxlmd302")) return f.bChanged302;
    if (table == QLatin1String("qxlmd308")) return f.bChanged308;
    return f.bChanged301;
}
bool& changeFlag(GroupDefinition& g, const RecordMember<GroupDefinition>&) {
    return g.bChanged;
}

// One property the window gives back: the member's row names its change-log label and the design table
// whose change flag it sets; no value leaves the record's own.
struct Assignment {
    const char* member;
    std::optional<NewValue> value;
};

// Compares, logs and assigns the rows in their order.
template <class Record>
void applyRows(Record& record, std::initializer_list<Assignment> rows) {
    for (const Assignment& row : rows) {
        if (!row.value) continue;
        const RecordMember<Record>* member = gCALV_FindMember<Record>(QLatin1String(row.member));
        if (!member || !member->label) {
            gGLOB_WriteLog(QStringLiteral("The property window has no member ") + QLatin1String(row.member));
            continue;
        }
        bool& changed = changeFlag(record, *member);
        std::visit(
            [&](auto pointer) {
                assignAndLog(prefixOf(record), changed, record.*pointer, *row.value,
                             QLatin1String(member->label));
            },
            member->pointer);
    }
}

}  // namespace

bool frm_Properties::mbSaveProperties() {
    if (tag_ == kTagForm) {
        saveForm();
        return true;
    }
    if (tag_ == kTagGroup) return saveGroup();
    if (tag_ == kTagPicture) {
        savePicture();
        return true;
    }
    if (tag_ == kTagField) return saveField();
    return true;
}

void frm_Properties::saveForm() {
    GroupDefinition* g = groupAt(mlCurIndex);
    if (!g) return;
    applyRows(*g, {{"bGroupInSingleOcc", ticked(ctl::chkSingleOcc)},
                   {"bGroupInMultiOcc", ticked(ctl::chkMultiOcc)},
                   {"bRichView", ticked(ctl::chkRichView)},
                   {"bNewPage", ticked(ctl::chkNewPage)},
                   {"bNewPageMO", ticked(ctl::chkNewPageMO)},
                   {"iGroupWidth", text(ctl::txtGroupCols)}});
    tree().setText(tree().selected(), host_.groupNodeText(mlCurIndex));
    if (g->bChanged) gbModified = true;
}

bool frm_Properties::saveGroup() {
    if (!gVAL_ValidateGroupForm(*this)) return false;
    GroupDefinition* g = groupAt(mlCurIndex);
    if (!g) return true;
    // The typed digit is the width: no 100 is added back for a width shown minus 100.
    applyRows(*g, {{"sLabelCode", text(ctl::txtGroupLabelCode)},
                   {"lAlignmentGroupId", qint64(mlGetAlignmentGroupId())},
                   {"bShowGroupBox", ticked(ctl::chkShowGroupBox)},
                   {"bPlaceBeside", ticked(ctl::chkGrpBeside)},
                   {"bRepeatingGroup", ticked(ctl::chkRepeatingGroup)},
                   {"bGroupInSingleOcc", ticked(ctl::chkGroupInSingleOcc)},
                   {"bGroupInMultiOcc", ticked(ctl::chkGroupInMultiOcc)},
                   {"bCheckOnGroupBox", ticked(ctl::chkCheckOnBox)},
                   {"iGroupWidth", text(ctl::txtGroupCols)}});
    g->sFrameDesc = text(ctl::lblGroupFrameDescText);
    g->sTabDesc = text(ctl::lblGroupTabDescText);
    tree().setText(tree().selected(), host_.groupNodeText(mlCurIndex));
    if (g->bChanged) gbModified = true;
    return true;
}

std::optional<qint64> frm_Properties::chosenItemData(const props::ControlId& list) const {
    // A list without a chosen entry leaves the record's value.
    if (c_.listIndex(list) < 0) return std::nullopt;
    return qint64(miGetItemData(list));
}

void frm_Properties::savePicture() {
    mSetLabelAlignEnum();
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (!f) return;
    // A picture without a label has length 0 and height 1; its MO label is its SO label.
    NewValue length = text(ctl::txtLabelLenPict);
    NewValue height = text(ctl::txtLabelHghtPict);
    if (mVAL_lValue(text(ctl::txtLabelLenPict)) < 1 && text(ctl::txtLabelCodePict).trimmed().isEmpty()) {
        length = qint64(0);
        height = qint64(1);
    }
    const std::optional<qint64> position = chosenItemData(ctl::cboLabelPosPict);
    applyRows(*f, {{"sFieldName", text(ctl::txtFieldNamePict)},
                   {"sLabelCode", text(ctl::txtLabelCodePict)},
                   {"bImmediateBehind", ticked(ctl::chkImmediateBehindPict)},
                   {"bFieldInSingleOcc", ticked(ctl::chkSingleOccPict)},
                   {"bFieldInMultiOcc", ticked(ctl::chkMultiOccPict)},
                   {"lLabelPosition", position ? std::optional<NewValue>(*position) : std::nullopt},
                   {"sIconName", text(ctl::txtIcon)},
                   {"iLabelLengthSO", length},
                   {"iLabelHeightSO", height},
                   {"iLabelLengthMO", length},
                   {"iLabelHeightMO", height}});
    f->sLabelDescSO = f->sLabelDescMO = text(ctl::lblLabelDescTextPict);
    f->bChanged = f->bChanged301 || f->bChanged308;
    retextFieldNodes();
    if (f->bChanged) gbModified = true;
}

void frm_Properties::retextFieldNodes() {
    DesignTree& t = tree();
    const DesignNode node = t.selected();
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (f) t.setText(node, host_.fieldNodeText(mlCurIndex, f->sNodeKey));
    const DesignNode parent = t.parent(node);
    const QString parentKey = t.key(parent);
    if (gCALV_bIsFieldKey(parentKey))
        t.setText(parent, host_.fieldNodeText(gCALV_lIndexOfKey(parentKey), parentKey));
}

bool frm_Properties::saveField() {
    if (!gVAL_ValidateFieldForm(*this)) return false;
    FieldDefinition* field = fieldAt(mlCurIndex);
    if (!field) return true;
    FieldDefinition& f = *field;
    if (f.sFieldName != text(ctl::txtFieldName)) {
        f.bIsTableField = mbCurrentIsTableField;
        f.bTableFieldChecked = true;
        if (mbCurrentIsTableField) {
            f.bTableMandatory = mbTableMandatoryField;
            f.sTableDefault = msTableDefault;
            f.bTableRef = mbTableRefField;
            f.nTableNrOfElements = miTableNrOfElements;
            msNewNodeType = f.bTableRef ? QStringLiteral("reffield") : QStringLiteral("tablefield");
        } else {
            msNewNodeType = QStringLiteral("ntfield");
        }
    }
    if (text(ctl::txtDomainCode).isEmpty()) msNewNodeType = QStringLiteral("label");
    mSetLabelAlignEnum();
    const auto item = [this](const props::ControlId& list) -> std::optional<NewValue> {
        if (const std::optional<qint64> data = chosenItemData(list)) return NewValue(*data);
        return std::nullopt;
    };
    // A table field that its table declares mandatory is not mandatory by the form.
    const bool mandatory = !(f.bIsTableField && f.bTableMandatory) && ticked(ctl::chkMandatoryInput);
    applyRows(f, {{"sFieldName", text(ctl::txtFieldName)},
                  {"iElement", qint64(std::abs(mVAL_lValue(text(ctl::txtElement))))},
                  {"sDomainPackage", text(ctl::txtDomainPackage)},
                  {"sDomainCode", text(ctl::txtDomainCode)},
                  {"lFieldType", item(ctl::cboFieldType)},
                  {"sDisplayFormat", text(ctl::txtDisplayFormat)},
                  {"bLinkDisplFormatToDomain", ticked(ctl::chkLinkDisplFormatToDomain)},
                  {"iMinInpLen", text(ctl::txtMinInpLength)},
                  {"iMaxDispLen", text(ctl::txtMaxDispLen)},
                  {"bLinkMaxDisplLenToDomain", ticked(ctl::chkLinkMaxDisplLenToDomain)},
                  {"iMaxInpLen", text(ctl::txtMaxInpLen)},
                  {"bLinkMaxInpLenToDomain", ticked(ctl::chkLinkMaxInpLenToDomain)},
                  {"iStartPosOfString", text(ctl::txtStartPosOfString)},
                  {"bDefault", ticked(ctl::chkDefault)},
                  {"sMessage", text(ctl::txtMessage)},
                  {"bEchoField", ticked(ctl::chkEchoField)},
                  {"iFieldLength", qint64(mCalculateFieldLength())},
                  {"bMandatoryInput", mandatory},
                  {"sLanguageUnitExpression", text(ctl::txtLangUnitExpr)},
                  {"sLabelCode", text(ctl::txtLabelCode)},
                  {"nZoomField", item(ctl::cboFieldZoom)},
                  {"sZoomTo", text(ctl::txtFieldZoomTo)},
                  {"sZoomReturnField", text(ctl::txtZoomReturnField)},
                  {"sZoomToParallelMenus", text(ctl::txtZoomToParallelMenus)},
                  {"bMultiCurrency", ticked(ctl::chkMultiCurrency)},
                  {"sInpRefExpr", text(ctl::txtInpRefExpr)},
                  {"bSyncField", ticked(ctl::chkSyncField)},
                  {"sDefaultValue", text(ctl::txtDefaultValue)}});
    if (msNewNodeType == QLatin1String("label") || msNewNodeType == QLatin1String("ntfield"))
        f.nTableFieldIndex = 0;
    tree().setImage(tree().selected(), msNewNodeType);
    const bool twoViews = !gZGLOB_IsOneViewForm();
    const bool noLabel = text(ctl::txtLabelCode).trimmed().isEmpty();
    // The label sizes: no label has length 0 and height 1; a linked MO length is 999; a one-line MO
    // label is never shorter than the field.
    NewValue lengthSO = text(ctl::txtLabelLengthSO);
    NewValue heightSO = text(ctl::txtLabelHeightSO);
    if (mVAL_lValue(text(ctl::txtLabelLengthSO)) < 1 && noLabel) {
        lengthSO = qint64(0);
        heightSO = qint64(1);
    }
    const int typedMO = mVAL_lValue(text(ctl::txtLabelLengthMO));
    NewValue lengthMO = qint64(0);
    NewValue heightMO = qint64(1);
    if (!(typedMO < 1 && noLabel)) {
        heightMO = text(ctl::txtLabelHeightMO);
        if (ticked(ctl::chkLinkLabLenToDispLen))
            lengthMO = qint64(999);
        else if (typedMO == 0)
            lengthMO = qint64(0);
        else if (mVAL_lValue(text(ctl::txtLabelHeightMO)) >= 2)
            lengthMO = qint64(typedMO);
        else
            lengthMO = std::max<qint64>(mCalculateFieldLength(), typedMO);
    }
    std::optional<NewValue> alignment = NewValue(qint64(0));
    if (enabled(ctl::cboDataAli)) alignment = item(ctl::cboDataAli);
    std::optional<NewValue> viewField, occIndependent;
    if (twoViews) {
        viewField = NewValue(enabled(ctl::chkViewField) && ticked(ctl::chkViewField));
        occIndependent = NewValue(ticked(ctl::chkOccIndependent));
    }
    applyRows(f, {{"bImmediateBehind", ticked(ctl::chkImmediateBehind)},
                  {"bFieldInSingleOcc", ticked(ctl::chkFieldInSingleOcc)},
                  {"bFieldInMultiOcc", ticked(ctl::chkFieldInMultiOcc)},
                  {"iZoomIndex", text(ctl::txtZoomInd)},
                  {"sSearchField", text(ctl::txtSearchDesc)},
                  {"iYesValue", qint64(miGetItemData(ctl::cboYesValue))},
                  {"iLinkedConst", qint64(miGetItemData(ctl::cboLinkedValue))},
                  {"lControl", qint64(mlControlType())},
                  {"iFieldHeight", text(ctl::txtDispHeight)},
                  {"bAutoEnable", ticked(ctl::chkAutoEnable)},
                  {"iDataAli", alignment},
                  {"bIsViewField", viewField},
                  {"bOccIndependentViewField", occIndependent},
                  {"bDependent", ticked(ctl::chkDependent)},
                  {"lLabelPosition", item(ctl::cboLabelPosition)},
                  {"iLabelLengthSO", lengthSO},
                  {"iLabelHeightSO", heightSO},
                  {"iLabelLengthMO", lengthMO},
                  {"iLabelHeightMO", heightMO},
                  {"bInGrid", ticked(ctl::chkGrid)}});
    f.sLabelDescSO = text(ctl::lblLabelDescSOText);
    f.sLabelDescMO = text(ctl::lblLabelDescMOText);
    f.bChanged = f.bChanged301 || f.bChanged302 || f.bChanged308;
    retextFieldNodes();
    if (f.bChanged) gbModified = true;
    return true;
}
