// Copying one record of the design into the controls of the window's mode, and the small services
// the show shares with the rest of the window: the selected item data of a list, the icon picture
// cache and the look-ups in the constants of the shown field's domain.
#include <QFileInfo>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_State.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

QString number(qint64 value) {
    return QString::number(value);
}

// A file name the server hands back is used only when it names a file of the tmp folder itself.
bool isBareFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QChar(u'\0'));
}

}  // namespace

bool frm_Properties::mbShowProperties() {
    if (tag_ == kTagForm)
        showForm();
    else if (tag_ == kTagGroup)
        showGroup();
    else if (tag_ == kTagPicture)
        showPicture();
    else if (tag_ == kTagField)
        showField();
    gVAL_RememberCurrentValues(*this, tag_);
    return true;
}

void frm_Properties::showForm() {
    const GroupDefinition* g = groupAt(mlCurIndex);
    if (!g) return;
    tick("chkSingleOcc", g->bGroupInSingleOcc);
    tick("chkMultiOcc", g->bGroupInMultiOcc);
    setEnabled("chkRichView", g->bGroupInMultiOcc);
    tick("chkRichView", g->bRichView);
    setEnabled("chkNewPage", g->bGroupInSingleOcc);
    tick("chkNewPage", g->bNewPage);
    setEnabled("chkNewPageMO", g->bGroupInMultiOcc);
    tick("chkNewPageMO", g->bNewPageMO);
    setText("txtGroupCols", number(g->iGroupWidth));
    setCaption("lblSessionDescText", gsFormDescription);
}

void frm_Properties::showGroup() {
    const GroupDefinition* g = groupAt(mlCurIndex);
    if (!g) return;
    setText("txtLabelSearchGroups", QString());
    setText("txtGroupLabelCode", g->sLabelCode);
    if (g->lAlignmentGroupId < 0)
        setValue("optGroupAlignmentDef", 1);
    else if (g->lAlignmentGroupId == 0)
        setValue("optGroupAlignmentEqu", 1);
    else
        setValue("optGroupAlignmentSpec", 1);
    tick("chkShowGroupBox", g->bShowGroupBox);
    setEnabled("chkCheckOnBox", g->bShowGroupBox);
    tick("chkCheckOnBox", g->bCheckOnGroupBox);
    tick("chkGrpBeside", g->bPlaceBeside);
    tick("chkRepeatingGroup", g->bRepeatingGroup);
    tick("chkGroupInSingleOcc", g->bGroupInSingleOcc);
    tick("chkGroupInMultiOcc", g->bGroupInMultiOcc);
    setText("txtGroupCols", number(g->iGroupWidth > 100 ? g->iGroupWidth - 100 : g->iGroupWidth));
    setCaption("lblGroupFrameDescText", g->sFrameDesc);
    setCaption("lblGroupTabDescText", g->sTabDesc);
    setText("txtFormNr", number(mlCurIndex + 1));
    if (!text("txtGroupLabelCode").isEmpty() && text("lblGroupFrameDescText").isEmpty())
        mlGetGroupLabelData();
}

void frm_Properties::loadIconPreview(const QString& iconName) {
    const QString image = QStringLiteral("imgIcon");
    const QString file = iconName.isEmpty() ? QString() : msGetIconFile(iconName);
    c_.setPicture(image, file);
    const props::Control& frame = c_[QStringLiteral("fraIconPreview")];
    const props::Control& img = c_[image];
    c_.setGeometry(image, img.left, img.top, frame.width, frame.height);
}

void frm_Properties::showPicture() {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (!f) return;
    loadIconPreview(f->sIconName.trimmed());
    setText("txtFieldNamePict", f->sFieldName);
    setText("txtIcon", f->sIconName);
    tick("chkSingleOccPict", f->bFieldInSingleOcc);
    tick("chkMultiOccPict", f->bFieldInMultiOcc);
    tick("chkImmediateBehindPict", f->bImmediateBehind);
    setText("txtLabelCodePict", f->sLabelCode);
    setText("txtLabelLenPict", number(f->iLabelLengthSO));
    setText("txtLabelHghtPict", number(f->iLabelHeightSO));
    setCaption("lblLabelDescTextPict", f->sLabelDescSO);
    const QString position = QStringLiteral("cboLabelPosPict");
    c_.setText(position, msSetEnum(position, f->lLabelPosition));
}

int16_t frm_Properties::miGetItemData(const QString& list) const {
    const props::Control& c = c_[list];
    if (c.listIndex < 0 || c.listIndex >= c.items.size()) return 0;
    return int16_t(c.items[c.listIndex].data);
}

QString frm_Properties::msGetIconFile(const QString& sIconName) {
    for (size_t i = 1; i < gaIconFiles.size(); ++i)
        if (gaIconFiles[i].sIconName == sIconName)
            return gaIconFiles[i].sLocalFolder + gaIconFiles[i].sFileName;
    QString file;
    if (gEXT_GetPicture(QStringLiteral("form_") + gsPackage, sIconName, file) != 0) return QString();
    file = file.trimmed();
    if (!isBareFileName(file)) return QString();
    IconFile entry;
    entry.sIconName = sIconName;
    entry.sLocalFolder = gsBaseDir + QStringLiteral("/tmp/");
    entry.sFileName = file;
    if (gaIconFiles.empty()) gaIconFiles.resize(1);
    gaIconFiles.push_back(entry);
    return entry.sLocalFolder + entry.sFileName;
}

QString frm_Properties::msGetEnumDesc(const QString& sConstName) const {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    const DomainDefinition* d = f ? domainAt(f->nDomainIndex) : nullptr;
    if (d)
        for (int i = 1; i < kMaxEnumConstants; ++i)
            if (d->asConstantName[size_t(i)] == sConstName) return d->asConstantDesc[size_t(i)];
    return sConstName;
}

int16_t frm_Properties::miGetEnumIndex(const QString& sConstName) const {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    const DomainDefinition* d = f ? domainAt(f->nDomainIndex) : nullptr;
    if (d)
        for (int i = 1; i < kMaxEnumConstants; ++i)
            if (d->asConstantName[size_t(i)] == sConstName) return int16_t(i);
    return -1;
}

int16_t frm_Properties::miGetEnumIndexByDesc(const QString& sDesc) const {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    const DomainDefinition* d = f ? domainAt(f->nDomainIndex) : nullptr;
    if (d)
        for (int i = 1; i < kMaxEnumConstants; ++i)
            if (d->asConstantDesc[size_t(i)] == sDesc) return int16_t(i);
    return kMaxEnumConstants - 1;
}

// --- the field mode ----------------------------------------------------------------------------------

void frm_Properties::setElementLabels(const QString& element) {
    for (int k = 1; k <= 6; ++k) {
        c_.setCaption(QStringLiteral("lblFieldNameText(%1)").arg(k), text("txtFieldName"));
        c_.setCaption(QStringLiteral("lblElementText(%1)").arg(k), element);
    }
}

void frm_Properties::showField() {
    FieldDefinition* field = fieldAt(mlCurIndex);
    if (!field) return;
    // What Cancel puts back: the show and the checks may write these two into the record.
    miLastDomainIndex = field->nDomainIndex;
    msShownTableDefault = field->sTableDefault;
    const FieldDefinition& f = *field;
    const auto showElement = [&] {
        setText("txtElement", f.bMultiCurrency ? QStringLiteral("-1") : number(f.iElement));
        setEnabled("txtElement", !f.bMultiCurrency);
        setElementLabels(text("txtElement"));
    };
    msZoomSessionTable.clear();
    setText("txtFieldName", f.sFieldName);
    showElement();
    setText("txtLabelSearchString", QString());
    setText("txtDomainPackage", f.sDomainPackage);
    setText("txtDomainCode", f.sDomainCode);
    const QString fieldType = QStringLiteral("cboFieldType");
    c_.setText(fieldType, msSetEnum(fieldType, f.lFieldType));
    setCaption("lblTableDefaultVal", msGetEnumDesc(f.sTableDefault.trimmed()));
    const int16_t type = shownDataType();
    if (type == 6 || type == 11) {
        if (f.lControl == 7)
            setValue("optStrList", 1);
        else if (f.lControl == 8)
            setValue("optStrCombo", 1);
        else
            setValue("optStrNormal", 1);
    }
    if (type == 7) showFieldEnumeration(type);
    showFieldDefault(type);
    tick("chkNoControl", f.sDomainPackage.isEmpty());
    mSetLabelAlignEnum();
    setText("txtLabelCode", f.sLabelCode);
    mCheckOldField();
    setText("txtDisplayFormat", f.sDisplayFormat);
    tick("chkLinkDisplFormatToDomain", f.bLinkDisplFormatToDomain);
    setText("txtMinInpLength", number(f.iMinInpLen));
    setText("txtMaxDispLen", number(f.iMaxDispLen));
    setText("txtDispHeight", number(f.iFieldHeight));
    tick("chkLinkMaxDisplLenToDomain", f.bLinkMaxDisplLenToDomain);
    setText("txtMaxInpLen", number(f.iMaxInpLen));
    tick("chkLinkMaxInpLenToDomain", f.bLinkMaxInpLenToDomain);
    setText("txtStartPosOfString", number(f.iStartPosOfString));
    showFieldDomain();
    showFieldMultiOccLabel();
    setText("txtMessage", f.sMessage);
    tick("chkEchoField", f.bEchoField);
    const bool tableMandatory = f.bIsTableField && f.bTableMandatory;
    tick("chkMandatoryInput", tableMandatory || f.bMandatoryInput);
    setEnabled("chkMandatoryInput", !tableMandatory);
    setText("txtLangUnitExpr", f.sLanguageUnitExpression);
    const QString zoom = QStringLiteral("cboFieldZoom");
    c_.setText(zoom, msSetEnum(zoom, f.nZoomField));
    setText("txtFieldZoomTo", f.sZoomTo);
    setText("txtZoomReturnField", f.sZoomReturnField);
    setText("txtZoomToParallelMenus", f.sZoomToParallelMenus);
    setText("txtZoomInd", number(f.iZoomIndex));
    setText("txtSearchDesc", f.sSearchField);
    tick("chkMultiCurrency", f.bMultiCurrency);
    // The multi-currency box's reaction writes its own element text; the record's element stands.
    showElement();
    showFieldTable302();
    setText("txtInpRefExpr", f.sInpRefExpr);
    tick("chkSyncField", f.bSyncField);
    showFieldDocumentation();
    const bool oneView = gZGLOB_IsOneViewForm();
    tick("chkImmediateBehind", f.bImmediateBehind);
    tick("chkFieldInSingleOcc", f.bFieldInSingleOcc);
    setEnabled("chkGrid", !oneView && f.bFieldInMultiOcc);
    tick("chkGrid", f.bInGrid);
    tick("chkFieldInMultiOcc", f.bFieldInMultiOcc);
    showFieldViewField();
    tick("chkDependent", f.bDependent);
    tick("chkAutoEnable", f.bAutoEnable);
    const QString position = QStringLiteral("cboLabelPosition");
    c_.setText(position, msSetEnum(position, f.lLabelPosition));
    setText("txtLabelHeightSO", number(f.iLabelHeightSO));
    setText("txtLabelLengthSO", number(f.iLabelLengthSO));
    setCaption("lblLabelDescSOText", f.sLabelDescSO);
    setText("txtLabelHeightMO", number(f.iLabelHeightMO));
    if (f.iLabelLengthMO == 999) {
        tick("chkLinkLabLenToDispLen", true);
        setText("txtLabelLengthMO", text("txtMaxDispLen"));
    } else {
        tick("chkLinkLabLenToDispLen", false);
        setText("txtLabelLengthMO", number(f.iLabelLengthMO));
    }
    setCaption("lblLabelDescMOText", f.sLabelDescMO);
    setCaption("lblDataTypeText", gZGLOB_DomainDisplayText(f.nDomainIndex));
}

void frm_Properties::showFieldEnumeration(int16_t) {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (f->lControl == 1) {
        miControlTypeState = 1;
        setValue("optCheckbox", 1);
        mFillYesValue(f->nDomainIndex);
        const QString yes = QStringLiteral("cboYesValue");
        c_.setText(yes, msSetEnum(yes, f->iYesValue));
    } else {
        miControlTypeState = f->lControl == 2 ? 2 : 3;
        setValue(f->lControl == 2 ? "optListbox" : "optOptionset", 1);
        c_.clearItems(QStringLiteral("cboYesValue"));
    }
    if (ticked("chkDefault"))
        mFillDefaultValue(f->nDomainIndex);
    else
        c_.clearItems(QStringLiteral("cboDefaultValue"));
    setVisible("cboDefaultValue", true);
    c_.setTabStop(QStringLiteral("txtDefaultValue"), false);
}

void frm_Properties::showFieldDefault(int16_t type) {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    const EnumValue* fieldType = nullptr;
    const int data = miGetItemData(QStringLiteral("cboFieldType"));
    if (data >= 0 && data < int(gaFieldTypes.size())) fieldType = &gaFieldTypes[size_t(data)];
    const QString name = fieldType ? fieldType->sName : QString();
    if (name != QLatin1String("display") && name != QLatin1String("display.alone")) {
        tick("chkDefault", f->bDefault);
        setEnabled("chkDefault", true);
        setText("txtDefaultValue", f->sDefaultValue);
        if (ticked("chkDefault") && type == 7) {
            const QString combo = QStringLiteral("cboDefaultValue");
            const int16_t constant = miGetEnumIndex(f->sDefaultValue);
            if (constant == -1)
                c_.setText(combo, f->sDefaultValue);
            else
                c_.setText(combo, msSetEnum(combo, constant));
        }
        setEnabled("txtDefaultValue", f->bDefault);
    } else {
        tick("chkDefault", false);
        setEnabled("chkDefault", false);
        setText("txtDefaultValue", QString());
        setEnabled("txtDefaultValue", false);
    }
    setEnabled("cboDefaultValue", enabled("txtDefaultValue"));
}

void frm_Properties::showFieldDomain() {
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (!text("txtDomainPackage").isEmpty()) {
        if (shownDataType() == 0) {
            gCALV_FillDomains();
            gCALV_FillEnumSets();
        }
        mSetDomainData();
        const QString align = QStringLiteral("cboDataAli");
        if (enabled("cboDataAli")) c_.setText(align, msSetEnum(align, f->iDataAli));
        return;
    }
    for (const char* name : {"optCheckbox", "optListbox", "optOptionset", "cboYesValue", "cboDataAli"})
        setEnabled(name, false);
    c_.clearItems(QStringLiteral("cboDataAli"));
    for (const char* name : {"optStrNormal", "optStrList", "optStrCombo"}) setEnabled(name, false);
}

void frm_Properties::showFieldMultiOccLabel() {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (gZGLOB_IsOneViewForm() || f->sDomainPackage.isEmpty()) {
        for (const char* name : {"chkLinkLabLenToDispLen", "txtLabelLengthMO", "txtLabelHeightMO"})
            setEnabled(name, false);
        return;
    }
    setEnabled("chkLinkLabLenToDispLen", true);
    setEnabled("txtLabelHeightMO", true);
    setEnabled("txtLabelLengthMO", !ticked("chkLinkLabLenToDispLen"));
}

void frm_Properties::showFieldTable302() {
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (f->bInDatabase && !f->bTable302Loaded && f->bDefault) {
        gDD_LoadTable302(mlCurIndex);
        f->bTable302Loaded = true;
    }
}

void frm_Properties::showFieldDocumentation() {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    const bool readOnly = gsAccessMode == QLatin1String("r");
    if (f->bDocuChecked) {
        tick("chkDocu", f->bDocuAvailable);
        setEnabled("cmdDocuText", !(readOnly && !f->bDocuAvailable));
    } else {
        tick("chkDocu", false);
        setEnabled("cmdDocuText", !readOnly);
    }
}

void frm_Properties::showFieldViewField() {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (gZGLOB_IsOneViewForm()) {
        setEnabled("chkViewField", false);
        setEnabled("chkOccIndependent", false);
        return;
    }
    DesignTree& t = tree();
    const DesignNode node = t.selected();
    int viewType = 0;
    int parent = 0;
    gbIsViewField(t, mlCurIndex, node, std::nullopt, viewType, parent);
    if (viewType == 0 || viewType == 1 || viewType == 2) {
        tick("chkViewField", f->bIsViewField);
        setEnabled("chkViewField", !(gCALV_bIsFieldKey(t.key(t.parent(node))) && f->bDependent));
        if (gCALV_bIsMainTableField(mlCurIndex) || viewType != 1 || !f->bFieldInMultiOcc) {
            tick("chkOccIndependent", false);
            setEnabled("chkOccIndependent", false);
        } else {
            tick("chkOccIndependent", f->bOccIndependentViewField);
            setEnabled("chkOccIndependent", true);
        }
    } else if (viewType == 3) {
        tick("chkViewField", true);
        setEnabled("chkViewField", false);
        const FieldDefinition* viewField = fieldAt(parent);
        tick("chkOccIndependent", viewField && viewField->bOccIndependentViewField);
        setEnabled("chkOccIndependent", false);
    }
}
