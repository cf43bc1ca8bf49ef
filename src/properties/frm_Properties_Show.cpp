// Copying one record of the design into the controls of the window's mode by the rows of the binding
// table, the steps its rows call, and the small services the show shares with the rest of the window:
// the selected item data of a list, the icon picture cache and the look-ups in the constants of the
// shown field's domain.
#include <QFileInfo>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_State.h"
#include "properties/PropertyControlIds.h"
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
    // "." and ".." name folders, not files, so they are refused along with the empty name.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // msGetIconFile puts the tmp folder in front of this name, so a separator would let it point
    // to another folder: "../a.bmp" is refused, "a.bmp" passes.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QChar(u'\0'));
}

}  // namespace

// Fills the controls for the kind of record that tag_ names. An unknown tag fills nothing, yet the
// current values are still remembered and the result is true in every case.
bool frm_Properties::mbShowProperties() {
    if (tag_ == kTagForm)
        showForm();
    else if (tag_ == kTagGroup)
        showGroup();
    else if (tag_ == kTagPicture)
        showPicture();
    else if (tag_ == kTagField)
        showField();
    // Has to follow the filling: taken earlier, the remembered values would be those of the record
    // shown before.
    gVAL_RememberCurrentValues(*this, tag_);
    return true;
}

// Walks the show rows in the table's order. The order matters because some steps read controls
// instead of the record, as showFieldDomain does with txtDomainPackage, and so need the rows that
// fill those controls to come first.
template <class Record>
void frm_Properties::showRows(const Record& record, props::Mode mode) {
    for (const props::Binding<Record>* row : props::gPROP_Bindings<Record>(mode).show) {
        // Runs for a row with its own show step as well, and ahead of it.
        if (row->before) row->before(*this, record);
        // A row with its own step is finished here, before row->control is dereferenced, so such a
        // row needs no control.
        if (row->show) {
            row->show(*this, record);
            continue;
        }
        const props::ControlId& name = *row->control;
        switch (row->conv) {
            case props::Conv::Text:
                c_.setText(name, gCALV_MemberText(*row->row, record));
                break;
            case props::Conv::Tick:
                // Any number other than 0 becomes a tick, so a stored -1 shows as 1.
                c_.setValue(name, gCALV_MemberNumber(*row->row, record) != 0 ? 1 : 0);
                break;
            case props::Conv::List:
                c_.setText(name, msSetEnum(name, int32_t(gCALV_MemberNumber(*row->row, record))));
                break;
            case props::Conv::Caption:
                c_.setCaption(name, gCALV_MemberText(*row->row, record));
                break;
            // Such a row takes part in the show through its before step alone.
            case props::Conv::None:
                break;
        }
    }
}

// The form's own properties are held in a group record too, so this differs from showGroup in the
// mode and not in the record type. Without a record at mlCurIndex the controls stay as they are.
void frm_Properties::showForm() {
    if (const GroupDefinition* g = groupAt(mlCurIndex)) showRows(*g, props::Mode::Form);
}

void frm_Properties::showGroup() {
    if (const GroupDefinition* g = groupAt(mlCurIndex)) showRows(*g, props::Mode::Group);
}

// An empty name, or one for which msGetIconFile finds no file, hands an empty path to setPicture.
void frm_Properties::loadIconPreview(const QString& iconName) {
    const props::ControlId image = ctl::imgIcon;
    const QString file = iconName.isEmpty() ? QString() : msGetIconFile(iconName);
    c_.setPicture(image, file);
    const props::Control& frame = c_[ctl::fraIconPreview];
    const props::Control& img = c_[image];
    // The image keeps its corner and takes the size of the frame around it, as imgIcon_Click also
    // sets it.
    c_.setGeometry(image, img.left, img.top, frame.width, frame.height);
}

void frm_Properties::showPicture() {
    if (const FieldDefinition* f = fieldAt(mlCurIndex)) showRows(*f, props::Mode::Picture);
}

// Gives 0 when nothing is chosen, which looks the same as an entry whose data is 0. Where the
// difference counts, listIndex must be asked first, as chosenItemData does. The data is cut to 16
// bits, so larger numbers do not survive.
int16_t frm_Properties::miGetItemData(const props::ControlId& list) const {
    const props::Control& c = c_[list];
    if (c.listIndex < 0 || c.listIndex >= c.items.size()) return 0;
    return int16_t(c.items[c.listIndex].data);
}

// Answers from gaIconFiles when the icon was fetched before; otherwise it asks the server and
// remembers the file. An empty result means that no usable file was found.
QString frm_Properties::msGetIconFile(const QString& sIconName) {
    for (size_t i = 1; i < gaIconFiles.size(); ++i)
        if (gaIconFiles[i].sIconName == sIconName)
            return gaIconFiles[i].sLocalFolder + gaIconFiles[i].sFileName;
    QString file;
    // A failed fetch is not remembered, so the next call for the same icon asks the server again.
    // The same holds for a file name refused below.
    if (gEXT_GetPicture(QStringLiteral("form_") + gsPackage, sIconName, file) != 0) return QString();
    file = file.trimmed();
    if (!isBareFileName(file)) return QString();
    IconFile entry;
    entry.sIconName = sIconName;
    entry.sLocalFolder = gsBaseDir + QStringLiteral("/tmp/");
    entry.sFileName = file;
    // The search above starts at 1, so slot 0 is filled with a blank entry first. Without it the
    // first icon fetched would land in slot 0 and not be found again.
    if (gaIconFiles.empty()) gaIconFiles.resize(1);
    gaIconFiles.push_back(entry);
    return entry.sLocalFolder + entry.sFileName;
}

// Constants are counted from 1. The first match wins, and a name the domain does not list, or a
// field without a domain, gives the name itself back.
QString frm_Properties::msGetEnumDesc(const QString& sConstName) const {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    const DomainDefinition* d = f ? domainAt(f->nDomainIndex) : nullptr;
    if (d)
        for (int i = 1; i < kMaxEnumConstants; ++i)
            if (d->asConstantName[size_t(i)] == sConstName) return d->asConstantDesc[size_t(i)];
    return sConstName;
}

// The -1 for an unlisted name is what showFieldDefault tests before it shows the stored text
// unchanged.
int16_t frm_Properties::miGetEnumIndex(const QString& sConstName) const {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    const DomainDefinition* d = f ? domainAt(f->nDomainIndex) : nullptr;
    if (d)
        for (int i = 1; i < kMaxEnumConstants; ++i)
            if (d->asConstantName[size_t(i)] == sConstName) return int16_t(i);
    return -1;
}

// Unlike miGetEnumIndex, a description that is not found gives the last slot, kMaxEnumConstants -
// 1, so a test for -1 does not detect it.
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
    // The name comes from the box and not from the record, so a name typed but not yet saved shows
    // in all six labels.
    for (int k = 1; k <= 6; ++k) {
        c_.setCaption(ctl::lblFieldNameText(k), text(ctl::txtFieldName));
        c_.setCaption(ctl::lblElementText(k), element);
    }
}

void frm_Properties::showField() {
    FieldDefinition* field = fieldAt(mlCurIndex);
    if (!field) return;
    // What Cancel puts back: the show and the checks may write these two into the record.
    miLastDomainIndex = field->nDomainIndex;
    msShownTableDefault = field->sTableDefault;
    // cmdZoomSessionTable_Click looks the table up when this is empty; left filled, it would offer
    // the table of the field shown before.
    msZoomSessionTable.clear();
    showRows(*field, props::Mode::Field);
}

void frm_Properties::showFieldEnumeration(int16_t) {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    // Control 1 is the checkbox and 2 the list box; every other number, 0 included, is shown as an
    // option set with state 3.
    if (f->lControl == 1) {
        miControlTypeState = 1;
        setValue(ctl::optCheckbox, 1);
        // The list gets the entries of this field's domain before iYesValue is shown in it.
        mFillYesValue(f->nDomainIndex);
        const props::ControlId yes = ctl::cboYesValue;
        c_.setText(yes, msSetEnum(yes, f->iYesValue));
    } else {
        miControlTypeState = f->lControl == 2 ? 2 : 3;
        setValue(f->lControl == 2 ? ctl::optListbox : ctl::optOptionset, 1);
        c_.clearItems(ctl::cboYesValue);
    }
    // Reads the tick in the window and not f->bDefault, so what chkDefault shows at this moment
    // decides whether the list is filled.
    if (ticked(ctl::chkDefault))
        mFillDefaultValue(f->nDomainIndex);
    else
        c_.clearItems(ctl::cboDefaultValue);
    setVisible(ctl::cboDefaultValue, true);
    c_.setTabStop(ctl::txtDefaultValue, false);
}

// Shows the default value, except for the two display field types, for which the default is
// unticked, emptied and locked.
void frm_Properties::showFieldDefault(int16_t type) {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    const EnumValue* fieldType = nullptr;
    const int data = miGetItemData(ctl::cboFieldType);
    // The item data serves as an index into gaFieldTypes. Without a choice it is 0 and so selects
    // entry 0; an index outside the table leaves the name empty, which is treated as a type that
    // can have a default.
    if (data >= 0 && data < int(gaFieldTypes.size())) fieldType = &gaFieldTypes[size_t(data)];
    const QString name = fieldType ? fieldType->sName : QString();
    if (name != QLatin1String("display") && name != QLatin1String("display.alone")) {
        tick(ctl::chkDefault, f->bDefault);
        setEnabled(ctl::chkDefault, true);
        setText(ctl::txtDefaultValue, f->sDefaultValue);
        // For type 7 the default is stored as the name of a constant. A listed name is shown
        // through its index, an unlisted one as it stands.
        if (ticked(ctl::chkDefault) && type == 7) {
            const props::ControlId combo = ctl::cboDefaultValue;
            const int16_t constant = miGetEnumIndex(f->sDefaultValue);
            if (constant == -1)
                c_.setText(combo, f->sDefaultValue);
            else
                c_.setText(combo, msSetEnum(combo, constant));
        }
        setEnabled(ctl::txtDefaultValue, f->bDefault);
    } else {
        tick(ctl::chkDefault, false);
        setEnabled(ctl::chkDefault, false);
        setText(ctl::txtDefaultValue, QString());
        setEnabled(ctl::txtDefaultValue, false);
    }
    // Copies the state of the text box, so it must come after both branches have set that.
    setEnabled(ctl::cboDefaultValue, enabled(ctl::txtDefaultValue));
}

void frm_Properties::showFieldDomain() {
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (!text(ctl::txtDomainPackage).isEmpty()) {
        // Data type 0 makes the unread domains be read first, since mSetDomainData follows
        // directly.
        if (shownDataType() == 0) readUnreadDomains();
        mSetDomainData();
        const props::ControlId align = ctl::cboDataAli;
        // Set after mSetDomainData so that the record's own alignment is what the list shows in
        // the end.
        if (enabled(ctl::cboDataAli)) c_.setText(align, msSetEnum(align, f->iDataAli));
        return;
    }
    // Without a domain package there is no data type to choose a control, a yes value or an
    // alignment for, so these are locked.
    for (const props::ControlId& name :
         {ctl::optCheckbox, ctl::optListbox, ctl::optOptionset, ctl::cboYesValue, ctl::cboDataAli})
        setEnabled(name, false);
    c_.clearItems(ctl::cboDataAli);
    for (const props::ControlId& name : {ctl::optStrNormal, ctl::optStrList, ctl::optStrCombo})
        setEnabled(name, false);
}

void frm_Properties::showFieldMultiOccLabel() {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (gZGLOB_IsOneViewForm() || f->sDomainPackage.isEmpty()) {
        for (const props::ControlId& name :
             {ctl::chkLinkLabLenToDispLen, ctl::txtLabelLengthMO, ctl::txtLabelHeightMO})
            setEnabled(name, false);
        return;
    }
    setEnabled(ctl::chkLinkLabLenToDispLen, true);
    setEnabled(ctl::txtLabelHeightMO, true);
    // While the link is ticked the length follows the display length, so it cannot be typed.
    setEnabled(ctl::txtLabelLengthMO, !ticked(ctl::chkLinkLabLenToDispLen));
}

void frm_Properties::showFieldTable302() {
    FieldDefinition* f = fieldAt(mlCurIndex);
    // The row is needed once a default exists and the field is already stored. The flag is set
    // whatever the load gives, so it is not tried again for this field.
    if (f->bInDatabase && !f->bTable302Loaded && f->bDefault) {
        gDD_LoadTable302(mlCurIndex);
        f->bTable302Loaded = true;
    }
}

void frm_Properties::showFieldDocumentation() {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    // With read-only access the button is enabled only if a text is known to exist: one not yet
    // checked for counts as none. With write access it stays enabled, since a new text can be
    // written.
    const bool readOnly = gsAccessMode == QLatin1String("r");
    if (f->bDocuChecked) {
        tick(ctl::chkDocu, f->bDocuAvailable);
        setEnabled(ctl::cmdDocuText, !(readOnly && !f->bDocuAvailable));
    } else {
        tick(ctl::chkDocu, false);
        setEnabled(ctl::cmdDocuText, !readOnly);
    }
}

void frm_Properties::showFieldViewField() {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (gZGLOB_IsOneViewForm()) {
        setEnabled(ctl::chkViewField, false);
        setEnabled(ctl::chkOccIndependent, false);
        return;
    }
    DesignTree& t = tree();
    const DesignNode node = shownNode();
    int viewType = 0;
    int parent = 0;
    // The bool result is not used, because it is false both for type 0 and for a field the server
    // lists (type 2); viewType tells them apart.
    gbIsViewField(t, mlCurIndex, node, std::nullopt, viewType, parent);
    if (viewType == 0 || viewType == 1 || viewType == 2) {
        tick(ctl::chkViewField, f->bIsViewField);
        // Locked for a dependent field that sits below another field in the tree.
        setEnabled(ctl::chkViewField, !(gCALV_bIsFieldKey(t.key(t.parent(node))) && f->bDependent));
        // The choice is open only to a field marked in its own record (type 1) that is in the
        // multi-occurrence part and not of the main table.
        if (gCALV_bIsMainTableField(mlCurIndex) || viewType != 1 || !f->bFieldInMultiOcc) {
            tick(ctl::chkOccIndependent, false);
            setEnabled(ctl::chkOccIndependent, false);
        } else {
            tick(ctl::chkOccIndependent, f->bOccIndependentViewField);
            setEnabled(ctl::chkOccIndependent, true);
        }
    } else if (viewType == 3) {
        // The field counts as a view field through another one, so the tick is shown even if its
        // own flag is off, and both boxes are locked.
        tick(ctl::chkViewField, true);
        setEnabled(ctl::chkViewField, false);
        // parent is the index of the field it depends on, whose setting is shown here; without
        // such a record the box is unticked.
        const FieldDefinition* viewField = fieldAt(parent);
        tick(ctl::chkOccIndependent, viewField && viewField->bOccIndependentViewField);
        setEnabled(ctl::chkOccIndependent, false);
    }
}
