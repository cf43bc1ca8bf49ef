// Copying the controls back into the record the window shows: every property that really changes
// is logged as one line, sets the change flag of the design table that holds it and, in the end,
// the unsaved-changes flag; the node of the record gets its new text (and a field its new image).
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
    applyRows(*g, {{"bGroupInSingleOcc", ticked("chkSingleOcc")},
                   {"bGroupInMultiOcc", ticked("chkMultiOcc")},
                   {"bRichView", ticked("chkRichView")},
                   {"bNewPage", ticked("chkNewPage")},
                   {"bNewPageMO", ticked("chkNewPageMO")},
                   {"iGroupWidth", text("txtGroupCols")}});
    tree().setText(tree().selected(), host_.groupNodeText(mlCurIndex));
    if (g->bChanged) gbModified = true;
}

bool frm_Properties::saveGroup() {
    if (!gVAL_ValidateGroupForm(*this)) return false;
    GroupDefinition* g = groupAt(mlCurIndex);
    if (!g) return true;
    // The typed digit is the width: no 100 is added back for a width shown minus 100.
    applyRows(*g, {{"sLabelCode", text("txtGroupLabelCode")},
                   {"lAlignmentGroupId", qint64(mlGetAlignmentGroupId())},
                   {"bShowGroupBox", ticked("chkShowGroupBox")},
                   {"bPlaceBeside", ticked("chkGrpBeside")},
                   {"bRepeatingGroup", ticked("chkRepeatingGroup")},
                   {"bGroupInSingleOcc", ticked("chkGroupInSingleOcc")},
                   {"bGroupInMultiOcc", ticked("chkGroupInMultiOcc")},
                   {"bCheckOnGroupBox", ticked("chkCheckOnBox")},
                   {"iGroupWidth", text("txtGroupCols")}});
    g->sFrameDesc = text("lblGroupFrameDescText");
    g->sTabDesc = text("lblGroupTabDescText");
    tree().setText(tree().selected(), host_.groupNodeText(mlCurIndex));
    if (g->bChanged) gbModified = true;
    return true;
}

std::optional<qint64> frm_Properties::chosenItemData(const char* list) const {
    // A list without a chosen entry leaves the record's value.
    if (c_.listIndex(QLatin1String(list)) < 0) return std::nullopt;
    return qint64(miGetItemData(QLatin1String(list)));
}

void frm_Properties::savePicture() {
    mSetLabelAlignEnum();
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (!f) return;
    // A picture without a label has length 0 and height 1; its MO label is its SO label.
    NewValue length = text("txtLabelLenPict");
    NewValue height = text("txtLabelHghtPict");
    if (mVAL_lValue(text("txtLabelLenPict")) < 1 && text("txtLabelCodePict").trimmed().isEmpty()) {
        length = qint64(0);
        height = qint64(1);
    }
    const std::optional<qint64> position = chosenItemData("cboLabelPosPict");
    applyRows(*f, {{"sFieldName", text("txtFieldNamePict")},
                   {"sLabelCode", text("txtLabelCodePict")},
                   {"bImmediateBehind", ticked("chkImmediateBehindPict")},
                   {"bFieldInSingleOcc", ticked("chkSingleOccPict")},
                   {"bFieldInMultiOcc", ticked("chkMultiOccPict")},
                   {"lLabelPosition", position ? std::optional<NewValue>(*position) : std::nullopt},
                   {"sIconName", text("txtIcon")},
                   {"iLabelLengthSO", length},
                   {"iLabelHeightSO", height},
                   {"iLabelLengthMO", length},
                   {"iLabelHeightMO", height}});
    f->sLabelDescSO = f->sLabelDescMO = text("lblLabelDescTextPict");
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
    if (f.sFieldName != text("txtFieldName")) {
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
    if (text("txtDomainCode").isEmpty()) msNewNodeType = QStringLiteral("label");
    mSetLabelAlignEnum();
    const auto item = [this](const char* list) -> std::optional<NewValue> {
        if (const std::optional<qint64> data = chosenItemData(list)) return NewValue(*data);
        return std::nullopt;
    };
    // A table field that its table declares mandatory is not mandatory by the form.
    const bool mandatory = !(f.bIsTableField && f.bTableMandatory) && ticked("chkMandatoryInput");
    applyRows(f, {{"sFieldName", text("txtFieldName")},
                  {"iElement", qint64(std::abs(mVAL_lValue(text("txtElement"))))},
                  {"sDomainPackage", text("txtDomainPackage")},
                  {"sDomainCode", text("txtDomainCode")},
                  {"lFieldType", item("cboFieldType")},
                  {"sDisplayFormat", text("txtDisplayFormat")},
                  {"bLinkDisplFormatToDomain", ticked("chkLinkDisplFormatToDomain")},
                  {"iMinInpLen", text("txtMinInpLength")},
                  {"iMaxDispLen", text("txtMaxDispLen")},
                  {"bLinkMaxDisplLenToDomain", ticked("chkLinkMaxDisplLenToDomain")},
                  {"iMaxInpLen", text("txtMaxInpLen")},
                  {"bLinkMaxInpLenToDomain", ticked("chkLinkMaxInpLenToDomain")},
                  {"iStartPosOfString", text("txtStartPosOfString")},
                  {"bDefault", ticked("chkDefault")},
                  {"sMessage", text("txtMessage")},
                  {"bEchoField", ticked("chkEchoField")},
                  {"iFieldLength", qint64(mCalculateFieldLength())},
                  {"bMandatoryInput", mandatory},
                  {"sLanguageUnitExpression", text("txtLangUnitExpr")},
                  {"sLabelCode", text("txtLabelCode")},
                  {"nZoomField", item("cboFieldZoom")},
                  {"sZoomTo", text("txtFieldZoomTo")},
                  {"sZoomReturnField", text("txtZoomReturnField")},
                  {"sZoomToParallelMenus", text("txtZoomToParallelMenus")},
                  {"bMultiCurrency", ticked("chkMultiCurrency")},
                  {"sInpRefExpr", text("txtInpRefExpr")},
                  {"bSyncField", ticked("chkSyncField")},
                  {"sDefaultValue", text("txtDefaultValue")}});
    if (msNewNodeType == QLatin1String("label") || msNewNodeType == QLatin1String("ntfield"))
        f.nTableFieldIndex = 0;
    tree().setImage(tree().selected(), msNewNodeType);
    const bool twoViews = !gZGLOB_IsOneViewForm();
    const bool noLabel = text("txtLabelCode").trimmed().isEmpty();
    // The label sizes: no label has length 0 and height 1; a linked MO length is 999; a one-line MO
    // label is never shorter than the field.
    NewValue lengthSO = text("txtLabelLengthSO");
    NewValue heightSO = text("txtLabelHeightSO");
    if (mVAL_lValue(text("txtLabelLengthSO")) < 1 && noLabel) {
        lengthSO = qint64(0);
        heightSO = qint64(1);
    }
    const int typedMO = mVAL_lValue(text("txtLabelLengthMO"));
    NewValue lengthMO = qint64(0);
    NewValue heightMO = qint64(1);
    if (!(typedMO < 1 && noLabel)) {
        heightMO = text("txtLabelHeightMO");
        if (ticked("chkLinkLabLenToDispLen"))
            lengthMO = qint64(999);
        else if (typedMO == 0)
            lengthMO = qint64(0);
        else if (mVAL_lValue(text("txtLabelHeightMO")) >= 2)
            lengthMO = qint64(typedMO);
        else
            lengthMO = std::max<qint64>(mCalculateFieldLength(), typedMO);
    }
    std::optional<NewValue> alignment = NewValue(qint64(0));
    if (enabled("cboDataAli")) alignment = item("cboDataAli");
    std::optional<NewValue> viewField, occIndependent;
    if (twoViews) {
        viewField = NewValue(enabled("chkViewField") && ticked("chkViewField"));
        occIndependent = NewValue(ticked("chkOccIndependent"));
    }
    applyRows(f, {{"bImmediateBehind", ticked("chkImmediateBehind")},
                  {"bFieldInSingleOcc", ticked("chkFieldInSingleOcc")},
                  {"bFieldInMultiOcc", ticked("chkFieldInMultiOcc")},
                  {"iZoomIndex", text("txtZoomInd")},
                  {"sSearchField", text("txtSearchDesc")},
                  {"iYesValue", qint64(miGetItemData(QStringLiteral("cboYesValue")))},
                  {"iLinkedConst", qint64(miGetItemData(QStringLiteral("cboLinkedValue")))},
                  {"lControl", qint64(mlControlType())},
                  {"iFieldHeight", text("txtDispHeight")},
                  {"bAutoEnable", ticked("chkAutoEnable")},
                  {"iDataAli", alignment},
                  {"bIsViewField", viewField},
                  {"bOccIndependentViewField", occIndependent},
                  {"bDependent", ticked("chkDependent")},
                  {"lLabelPosition", item("cboLabelPosition")},
                  {"iLabelLengthSO", lengthSO},
                  {"iLabelHeightSO", heightSO},
                  {"iLabelLengthMO", lengthMO},
                  {"iLabelHeightMO", heightMO},
                  {"bInGrid", ticked("chkGrid")}});
    f.sLabelDescSO = text("lblLabelDescSOText");
    f.sLabelDescMO = text("lblLabelDescMOText");
    f.bChanged = f.bChanged301 || f.bChanged302 || f.bChanged308;
    retextFieldNodes();
    if (f.bChanged) gbModified = true;
    return true;
}
