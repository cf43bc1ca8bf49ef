// Copying the controls back into the record the window shows: every property that really changes
// is logged as one line, sets the change flag of the design table that holds it and, in the end,
// the unsaved-changes flag; the node of the record gets its new text (and a field its new image).
#include <limits>
#include <type_traits>
#include <variant>

#include "core/mod_Calvoro_Records.h"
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

}  // namespace

void frm_Properties::assignField(bool& changed, auto& field, const auto& value, const QString& label) {
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (!f) return;
    assignAndLog(fieldPrefix(*f), changed, field, NewValue(value), label);
}

void frm_Properties::assignGroup(bool& changed, auto& field, const auto& value, const QString& label) {
    GroupDefinition* g = groupAt(mlCurIndex);
    if (!g) return;
    assignAndLog(groupPrefix(*g), changed, field, NewValue(value), label);
}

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
    bool& changed = g->bChanged;
    assignGroup(changed, g->bGroupInSingleOcc, ticked("chkSingleOcc"), QStringLiteral("Group in SO"));
    assignGroup(changed, g->bGroupInMultiOcc, ticked("chkMultiOcc"), QStringLiteral("Group in MO"));
    assignGroup(changed, g->bRichView, ticked("chkRichView"), QStringLiteral("Rich View"));
    assignGroup(changed, g->bNewPage, ticked("chkNewPage"), QStringLiteral("New Page"));
    assignGroup(changed, g->bNewPageMO, ticked("chkNewPageMO"), QStringLiteral("New Page"));
    assignGroup(changed, g->iGroupWidth, text("txtGroupCols"),
                QStringLiteral("New Page/Groups beside eachother"));
    tree().setText(tree().selected(), host_.groupNodeText(mlCurIndex));
    if (g->bChanged) gbModified = true;
}

bool frm_Properties::saveGroup() {
    if (!gVAL_ValidateGroupForm(*this)) return false;
    GroupDefinition* g = groupAt(mlCurIndex);
    if (!g) return true;
    bool& changed = g->bChanged;
    assignGroup(changed, g->sLabelCode, text("txtGroupLabelCode"), QStringLiteral("GroupHeader"));
    assignGroup(changed, g->lAlignmentGroupId, qint64(mlGetAlignmentGroupId()),
                QStringLiteral("Alignmentgroup Id"));
    assignGroup(changed, g->bShowGroupBox, ticked("chkShowGroupBox"), QStringLiteral("Show GroupBox"));
    assignGroup(changed, g->bPlaceBeside, ticked("chkGrpBeside"),
                QStringLiteral("Group next to other group"));
    assignGroup(changed, g->bRepeatingGroup, ticked("chkRepeatingGroup"), QStringLiteral("Repeating Group"));
    assignGroup(changed, g->bGroupInSingleOcc, ticked("chkGroupInSingleOcc"), QStringLiteral("Group in SO"));
    assignGroup(changed, g->bGroupInMultiOcc, ticked("chkGroupInMultiOcc"), QStringLiteral("Group in MO"));
    assignGroup(changed, g->bCheckOnGroupBox, ticked("chkCheckOnBox"),
                QStringLiteral("Checkbox on Groupbox"));
    assignGroup(changed, g->iGroupWidth, text("txtGroupCols"),
                QStringLiteral("New Page/Groups beside eachother"));
    g->sFrameDesc = text("lblGroupFrameDescText");
    g->sTabDesc = text("lblGroupTabDescText");
    tree().setText(tree().selected(), host_.groupNodeText(mlCurIndex));
    if (g->bChanged) gbModified = true;
    return true;
}

void frm_Properties::savePicture() {
    mSetLabelAlignEnum();
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (!f) return;
    assignField(f->bChanged301, f->sFieldName, text("txtFieldNamePict"), QStringLiteral("FieldName"));
    assignField(f->bChanged301, f->sLabelCode, text("txtLabelCodePict"), QStringLiteral("LabelCode"));
    assignField(f->bChanged308, f->bImmediateBehind, ticked("chkImmediateBehindPict"),
                QStringLiteral("Immediate Behind"));
    assignField(f->bChanged308, f->bFieldInSingleOcc, ticked("chkSingleOccPict"),
                QStringLiteral("Field In SingleOcc"));
    assignField(f->bChanged308, f->bFieldInMultiOcc, ticked("chkMultiOccPict"),
                QStringLiteral("Field In MultiOcc"));
    // A list without a chosen entry leaves the record's value.
    if (c_.listIndex(QStringLiteral("cboLabelPosPict")) >= 0)
        assignField(f->bChanged308, f->lLabelPosition,
                    qint64(miGetItemData(QStringLiteral("cboLabelPosPict"))),
                    QStringLiteral("Label Position"));
    assignField(f->bChanged308, f->sIconName, text("txtIcon"), QStringLiteral("Icon name"));
    NewValue length = text("txtLabelLenPict");
    NewValue height = text("txtLabelHghtPict");
    if (mVAL_lValue(text("txtLabelLenPict")) < 1 && text("txtLabelCodePict").trimmed().isEmpty()) {
        length = qint64(0);
        height = qint64(1);
    }
    assignField(f->bChanged308, f->iLabelLengthSO, length, QStringLiteral("Label Length SO"));
    assignField(f->bChanged308, f->iLabelHeightSO, height, QStringLiteral("Label Height SO"));
    assignField(f->bChanged308, f->iLabelLengthMO, length, QStringLiteral("Label Length MO"));
    assignField(f->bChanged308, f->iLabelHeightMO, height, QStringLiteral("Label Height MO"));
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
    // A list without a chosen entry leaves the record's value.
    const auto itemData = [this](const char* list) -> std::optional<qint64> {
        if (c_.listIndex(QLatin1String(list)) < 0) return std::nullopt;
        return qint64(miGetItemData(QLatin1String(list)));
    };
    bool& c301 = f.bChanged301;
    bool& c302 = f.bChanged302;
    bool& c308 = f.bChanged308;
    assignField(c301, f.sFieldName, text("txtFieldName"), QStringLiteral("FieldName"));
    assignField(c301, f.iElement, qint64(std::abs(mVAL_lValue(text("txtElement")))),
                QStringLiteral("Element"));
    assignField(c301, f.sDomainPackage, text("txtDomainPackage"), QStringLiteral("DomainPackage"));
    assignField(c301, f.sDomainCode, text("txtDomainCode"), QStringLiteral("DomainCode"));
    if (const auto type = itemData("cboFieldType"))
        assignField(c301, f.lFieldType, *type, QStringLiteral("FieldType"));
    assignField(c301, f.sDisplayFormat, text("txtDisplayFormat"), QStringLiteral("Display Format"));
    assignField(c301, f.bLinkDisplFormatToDomain, ticked("chkLinkDisplFormatToDomain"),
                QStringLiteral("LinkDisplayFormat"));
    assignField(c301, f.iMinInpLen, text("txtMinInpLength"), QStringLiteral("Min Input Length"));
    assignField(c301, f.iMaxDispLen, text("txtMaxDispLen"), QStringLiteral("Max Display Length"));
    assignField(c301, f.bLinkMaxDisplLenToDomain, ticked("chkLinkMaxDisplLenToDomain"),
                QStringLiteral("Link Max Display Length"));
    assignField(c301, f.iMaxInpLen, text("txtMaxInpLen"), QStringLiteral("Max Input Length"));
    assignField(c301, f.bLinkMaxInpLenToDomain, ticked("chkLinkMaxInpLenToDomain"),
                QStringLiteral("Link Max Inp Length"));
    assignField(c301, f.iStartPosOfString, text("txtStartPosOfString"), QStringLiteral("StartPos String"));
    assignField(c301, f.bDefault, ticked("chkDefault"), QStringLiteral("Default"));
    assignField(c301, f.sMessage, text("txtMessage"), QStringLiteral("Message"));
    assignField(c301, f.bEchoField, ticked("chkEchoField"), QStringLiteral("Echo"));
    assignField(c301, f.iFieldLength, qint64(mCalculateFieldLength()), QStringLiteral("Field Length"));
    const bool mandatory = !(f.bIsTableField && f.bTableMandatory) && ticked("chkMandatoryInput");
    assignField(c301, f.bMandatoryInput, mandatory, QStringLiteral("Mandatory"));
    assignField(c301, f.sLanguageUnitExpression, text("txtLangUnitExpr"),
                QStringLiteral("Lang Unit Expression"));
    assignField(c301, f.sLabelCode, text("txtLabelCode"), QStringLiteral("LabelCode"));
    if (const auto zoom = itemData("cboFieldZoom"))
        assignField(c301, f.nZoomField, *zoom, QStringLiteral("Zoom Type"));
    assignField(c301, f.sZoomTo, text("txtFieldZoomTo"), QStringLiteral("Zoom To"));
    assignField(c301, f.sZoomReturnField, text("txtZoomReturnField"), QStringLiteral("Zoom Return Field"));
    assignField(c301, f.sZoomToParallelMenus, text("txtZoomToParallelMenus"),
                QStringLiteral("Parallel Menu"));
    assignField(c301, f.bMultiCurrency, ticked("chkMultiCurrency"), QStringLiteral("Multi Currency"));
    assignField(c302, f.sInpRefExpr, text("txtInpRefExpr"), QStringLiteral("Input Ref Expression"));
    assignField(c302, f.bSyncField, ticked("chkSyncField"), QStringLiteral("Synchronized Field"));
    assignField(c302, f.sDefaultValue, text("txtDefaultValue"), QStringLiteral("Default Value"));
    if (msNewNodeType == QLatin1String("label") || msNewNodeType == QLatin1String("ntfield"))
        f.nTableFieldIndex = 0;
    tree().setImage(tree().selected(), msNewNodeType);
    assignField(c308, f.bImmediateBehind, ticked("chkImmediateBehind"), QStringLiteral("Immediate Behind"));
    assignField(c308, f.bFieldInSingleOcc, ticked("chkFieldInSingleOcc"),
                QStringLiteral("Field In SingleOcc"));
    assignField(c308, f.bFieldInMultiOcc, ticked("chkFieldInMultiOcc"), QStringLiteral("Field In MultiOcc"));
    assignField(c308, f.iZoomIndex, text("txtZoomInd"), QStringLiteral("Zoom Index"));
    assignField(c308, f.sSearchField, text("txtSearchDesc"), QStringLiteral("Field to search with"));
    assignField(c308, f.iYesValue, qint64(miGetItemData(QStringLiteral("cboYesValue"))),
                QStringLiteral("Yes Value"));
    assignField(c308, f.iLinkedConst, qint64(miGetItemData(QStringLiteral("cboLinkedValue"))),
                QStringLiteral("Linked Value"));
    assignField(c308, f.lControl, qint64(mlControlType()), QStringLiteral("Control type"));
    assignField(c308, f.iFieldHeight, text("txtDispHeight"), QStringLiteral("Display height"));
    assignField(c308, f.bAutoEnable, ticked("chkAutoEnable"), QStringLiteral("Auto en/disable children"));
    if (!enabled("cboDataAli"))
        assignField(c308, f.iDataAli, qint64(0), QStringLiteral("Data alignment"));
    else if (const auto alignment = itemData("cboDataAli"))
        assignField(c308, f.iDataAli, *alignment, QStringLiteral("Data alignment"));
    if (!gZGLOB_IsOneViewForm()) {
        assignField(c308, f.bIsViewField, enabled("chkViewField") && ticked("chkViewField"),
                    QStringLiteral("View field"));
        assignField(c308, f.bOccIndependentViewField, ticked("chkOccIndependent"),
                    QStringLiteral("Occ independent"));
    }
    assignField(c308, f.bDependent, ticked("chkDependent"), QStringLiteral("Dependent"));
    if (const auto position = itemData("cboLabelPosition"))
        assignField(c308, f.lLabelPosition, *position, QStringLiteral("Label Position"));
    const bool noLabel = text("txtLabelCode").trimmed().isEmpty();
    if (mVAL_lValue(text("txtLabelLengthSO")) < 1 && noLabel) {
        assignField(c308, f.iLabelLengthSO, qint64(0), QStringLiteral("Label Length SO"));
        assignField(c308, f.iLabelHeightSO, qint64(1), QStringLiteral("Label Height SO"));
    } else {
        assignField(c308, f.iLabelLengthSO, text("txtLabelLengthSO"), QStringLiteral("Label Length SO"));
        assignField(c308, f.iLabelHeightSO, text("txtLabelHeightSO"), QStringLiteral("Label Height SO"));
    }
    const int lengthMO = mVAL_lValue(text("txtLabelLengthMO"));
    if (lengthMO < 1 && noLabel) {
        assignField(c308, f.iLabelLengthMO, qint64(0), QStringLiteral("Label Length MO"));
        assignField(c308, f.iLabelHeightMO, qint64(1), QStringLiteral("Label Height MO"));
    } else {
        qint64 length = 0;
        if (ticked("chkLinkLabLenToDispLen"))
            length = 999;
        else if (lengthMO == 0)
            length = 0;
        else if (mVAL_lValue(text("txtLabelHeightMO")) >= 2)
            length = lengthMO;
        else
            length = std::max<qint64>(mCalculateFieldLength(), lengthMO);
        assignField(c308, f.iLabelLengthMO, length, QStringLiteral("Label Length MO"));
        assignField(c308, f.iLabelHeightMO, text("txtLabelHeightMO"), QStringLiteral("Label Height MO"));
    }
    assignField(c308, f.bInGrid, ticked("chkGrid"), QStringLiteral("Field in grid"));
    f.sLabelDescSO = text("lblLabelDescSOText");
    f.sLabelDescMO = text("lblLabelDescMOText");
    f.bChanged = f.bChanged301 || f.bChanged302 || f.bChanged308;
    retextFieldNodes();
    if (f.bChanged) gbModified = true;
    return true;
}
