// Copying one record of the design into the controls of the window's mode by the rows of the binding
// table, the steps its rows call, and the small services the show shares with the rest of the window:
// the selected item data of a list, the icon picture cache and the look-ups in the constants of the
// shown field's domain.
#include <QFileInfo>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_State.h"
#include "properties/frm_Properties.h"
#include "properties/frm_Properties_Bindings.h"
#include "properties/mod_Validation.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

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

template <class Record>
void frm_Properties::showRows(const Record& record, props::Mode mode) {
    for (const props::Binding<Record>* row : props::gPROP_Bindings<Record>(mode).show) {
        if (row->before) row->before(*this, record);
        if (row->show) {
            row->show(*this, record);
            continue;
        }
        const QString name = QLatin1String(row->control);
        switch (row->conv) {
            case props::Conv::Text:
                c_.setText(name, gCALV_MemberText(*row->row, record));
                break;
            case props::Conv::Tick:
                c_.setValue(name, gCALV_MemberNumber(*row->row, record) != 0 ? 1 : 0);
                break;
            case props::Conv::List:
                c_.setText(name, msSetEnum(name, int32_t(gCALV_MemberNumber(*row->row, record))));
                break;
            case props::Conv::Caption:
                c_.setCaption(name, gCALV_MemberText(*row->row, record));
                break;
            case props::Conv::None:
                break;
        }
    }
}

void frm_Properties::showForm() {
    if (const GroupDefinition* g = groupAt(mlCurIndex)) showRows(*g, props::Mode::Form);
}

void frm_Properties::showGroup() {
    if (const GroupDefinition* g = groupAt(mlCurIndex)) showRows(*g, props::Mode::Group);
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
    if (const FieldDefinition* f = fieldAt(mlCurIndex)) showRows(*f, props::Mode::Picture);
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
    msZoomSessionTable.clear();
    showRows(*field, props::Mode::Field);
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
