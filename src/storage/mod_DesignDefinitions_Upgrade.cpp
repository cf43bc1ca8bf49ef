// Bringing designs stored by older revisions into the current form, and taking the values that a field
// links to its domain from the domain as the server has it now.
#include <algorithm>
#include <limits>
#include <optional>

#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External_Actions.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

constexpr int kControlCheckBox = 1;
constexpr int kControlOptions = 2;
constexpr int kControlLabelOnly = 5;
constexpr int kControlText = 6;

constexpr int kTypeEnumeration = 7;
constexpr int kTypeString = 6;
constexpr int kTypeMultibyte = 11;

// The domain whose values a field takes: its domain where that gives values, else no domain at all (no
// type, no lengths). A field whose domain gives none takes nothing: fieldKeepsItsOwnValues says which.
const DomainDefinition& domainOf(const FieldDefinition& f) {
    if (const DomainDefinition* d = domainGivingValuesAt(f.nDomainIndex)) return *d;
    static const DomainDefinition none;
    return none;
}

bool isText(int type) {
    return type == kTypeString || type == kTypeMultibyte;
}

// Numbers, dates and times: a field shows them by a display format, and its linked maximum display length
// is that format's length.
bool isFormattedType(int type) {
    return type == 1 || type == 2 || type == 3 || type == 9 || type == 12;
}

// The control of an enumeration field: a check box where the domain allows one, else an option set.
void setEnumerationControl(FieldDefinition& f, const DomainDefinition& d) {
    if (d.bIsCheckBox) {
        f.lControl = kControlCheckBox;
        f.iYesValue = d.nYesValue;
    } else {
        f.lControl = kControlOptions;
    }
}

void markChanged(bool changed, bool& flag) {
    if (!changed) return;
    flag = true;
    gbModified = true;
}

bool upgradeGroup(int index, GroupDefinition& g, int revision) {
    const bool isRoot = index == 0;
    bool changed = isRoot;
    if (revision < 5) {
        if (g.lGroupLevel > 100) g.lGroupLevel -= 100, changed = true;
        if (isRoot) g.lGroupLevel = -8, changed = true;
        if (g.iGroupWidth == 0) g.iGroupWidth = 1, changed = true;
        if (g.iGroupWidth > 100) g.iGroupWidth -= 100, g.bNewPage = true, changed = true;
        const GroupDefinition* parent = groupOfNumber(g.lParentGroup);
        if (!isRoot && g.lParentGroup != 0 && parent && parent->iGroupWidth > 1 && g.bShowGroupBox)
            g.bPlaceBeside = true, changed = true;
        if (isRoot && g.bRepeatingGroup) g.bRepeatingGroup = false, changed = true;
    }
    if (g.bNewPage && g.bGroupInMultiOcc) g.bNewPageMO = true, changed = true;
    if (g.bNewPage && !g.bGroupInSingleOcc) g.bNewPage = false, changed = true;
    return changed;
}

void showLabelOnlyTableField(const FieldDefinition& f) {
    platform::dialogs().messageBox(QStringLiteral("Table field ") + f.sFieldName +
                                       QStringLiteral(" has Label-Only property set, please save session."),
                                   platform::BoxStyle::OkOnly, QString());
}

bool upgradeField(FieldDefinition& f, int revision) {
    const DomainDefinition& d = domainOf(f);
    const int type = d.lDataType;
    bool changed = false;
    if (f.iLabelHeightMO == 0) f.iLabelHeightMO = 1, changed = true;
    if (f.iLabelHeightSO == 0) f.iLabelHeightSO = 1, changed = true;
    if (revision < 2) {
        if (!f.sLabelCode.isEmpty() && f.iLabelLengthSO == 0) f.iLabelLengthSO = 1, changed = true;
        if (f.iLabelLengthMO == 0) f.iLabelLengthMO = 999, changed = true;
    }
    if (revision < 5) {
        if (f.sLabelCode.isEmpty() && f.iLabelLengthSO != 0) f.iLabelLengthSO = 0, changed = true;
        if (f.lOptions & 1) f.bIsViewField = true, f.lOptions = 0, changed = true;
        if (f.sDomainPackage.isEmpty()) f.lControl = kControlLabelOnly, changed = true;
        if (type == kTypeEnumeration) setEnumerationControl(f, d), changed = true;
    }
    if (revision < 6) {
        f.bInGrid = f.bFieldInMultiOcc;
        if (isText(type)) f.lControl = kControlText;
        changed = true;
    }
    if (revision < 7 && f.bDependent && f.lParentField == 0) f.bDependent = false, changed = true;
    if (f.iZoomIndex == 1) f.iZoomIndex = 0, changed = true;
    // The control of a label-only table field follows its domain's type; one whose domain gives no values
    // keeps its own.
    if (f.lControl == kControlLabelOnly && f.bIsTableField && !fieldKeepsItsOwnValues(f)) {
        showLabelOnlyTableField(f);
        if (isText(type))
            f.lControl = kControlText;
        else if (type == kTypeEnumeration)
            setEnumerationControl(f, d);
        else
            f.lControl = 0;
        changed = true;
    }
    return changed;
}

// The name of the enumeration constant of value 1, as a default value names it.
QString firstConstantName(const DomainDefinition& d) {
    return d.asConstantName[1];
}

void syncField(int index, FieldDefinition& f) {
    // A domain not read, or one the server does not hold or holds with values no field can take, has no
    // values to give: synced to it, the field would lose its own lengths and format. The box that named the
    // domain has told it.
    if (fieldKeepsItsOwnValues(f)) return;
    const DomainDefinition& d = domainOf(f);
    const int type = d.lDataType;
    bool changed301 = false;
    bool changed302 = false;
    if (!f.sDisplayFormat.isEmpty() && isText(type)) f.sDisplayFormat.clear(), changed301 = true;
    const bool mandatory = (f.bTableMandatory && f.bIsTableField) || f.bMandatoryInput;
    if (f.sDefaultValue.isEmpty() && type == kTypeEnumeration && f.bDefault && mandatory)
        f.sDefaultValue = firstConstantName(d), changed302 = true;
    if (f.bLinkDisplFormatToDomain && f.sDisplayFormat != d.sDisplayFormat)
        f.sDisplayFormat = d.sDisplayFormat, changed301 = true;
    const int16_t length = gCALV_iComputeFieldLength(static_cast<int16_t>(index));
    if (f.iFieldLength != length) f.iFieldLength = length, changed301 = true;
    if (f.bLinkMaxInpLenToDomain && f.iMaxInpLen != d.iMaxInpLen)
        f.iMaxInpLen = d.iMaxInpLen, changed301 = true;
    const bool lengthType = type == 4 || type == 5 || type == 6 || type == 7 || type == 10 || type == 11;
    const bool formattedType = isFormattedType(type);
    if (f.bLinkMaxDisplLenToDomain && lengthType && f.iMaxDispLen != d.iMaxDispLen)
        f.iMaxDispLen = d.iMaxDispLen, changed301 = true;
    if (f.bLinkMaxDisplLenToDomain && f.bLinkDisplFormatToDomain && formattedType &&
        f.iMaxDispLen != d.nDisplayFieldLength)
        f.iMaxDispLen = d.nDisplayFieldLength, changed301 = true;
    markChanged(changed301, f.bChanged301);
    markChanged(changed302, f.bChanged302);
    if (changed301 || changed302) f.bChanged = true;
}

constexpr int kTypeMultiLineText = 10;

QString nines(int count) {
    return QString(std::max(count, 0), QLatin1Char('9'));
}

// The domain stands unread: its record (get.domains) or, for an enumeration, its constants
// (get.enum.set) were never read. A domain the server does not know, or holds with values no field can
// take, was read and told.
bool domainUnread(int16_t index) {
    const DomainDefinition* d = index > 0 ? domainAt(index) : nullptr;
    if (!d || d->sDomain.isEmpty()) return false;
    return d->lDataType == 0 || (d->lDataType == kTypeEnumeration && !d->bConstantsLoaded);
}

// The highest value the domain's type can hold, as the default of a one-view form's "to" field.
void setUpperDefault(FieldDefinition& field, const DomainDefinition& d) {
    const int type = d.lDataType;
    field.bDefault = true;
    if (type >= 1 && type <= 3) {
        field.sDefaultValue = nines(d.iMaxDispLen);
    } else if (type == kTypeString || type == kTypeEnumeration || type == kTypeMultibyte) {
        field.sDefaultValue = QStringLiteral("fmax($#)");
    } else if (type == 9 || type == 12) {
        field.bDefault = false;
        field.sDefaultValue.clear();
    } else {
        field.sDefaultValue = nines(d.iMaxDispLen);
        if (field.iMaxInpLen > 0) field.sDefaultValue += QLatin1Char('.') + nines(d.iMaxInpLen);
    }
}

// Writes into the field at index the parts (domain_derivation) of what the picker takes from its domain:
// the control (a check box with its yes value, an option set, a text), the lengths, the display format (a
// multi-line text its own size, unlinked) and the highest value as default; then the display length. A
// field that names no domain takes a plain control and no lengths; one whose domain gives no values keeps
// every value of its own (false).
bool deriveParts(int32_t index, uint8_t parts) {
    FieldDefinition& field = gaFields[size_t(index)];
    if (parts == domain_derivation::kNone || fieldKeepsItsOwnValues(field)) return false;
    const DomainDefinition& d = domainOf(field);
    const int type = d.lDataType;
    if (parts & domain_derivation::kControl) {
        field.lControl = isText(type) ? kControlText : 0;
        if (type == kTypeEnumeration) setEnumerationControl(field, d);
        if (type == kTypeMultiLineText) field.iFieldHeight = 5;
    }
    if (parts & domain_derivation::kMaxDispLen) {
        const QString ownFormat = field.bLinkDisplFormatToDomain ? QString() : field.sDisplayFormat.trimmed();
        if (type == kTypeMultiLineText) {
            field.iMaxDispLen = 50;
            field.bLinkMaxDisplLenToDomain = false;
        } else if (isFormattedType(type) && field.bLinkMaxDisplLenToDomain && !ownFormat.isEmpty()) {
            // Linked to a format of the field's own, as the property window links it: that format's length.
            // A call that fails leaves the length as it is and still to be taken; the failure is marked, and
            // the save asks again.
            if (const std::optional<int32_t> length = gEXT_AskFormatValue(type, ownFormat, 0, 0))
                field.iMaxDispLen =
                    int16_t(std::clamp<int32_t>(*length, 0, std::numeric_limits<int16_t>::max()));
            else
                field.nPendingDerivation |= domain_derivation::kMaxDispLen;
        } else {
            field.iMaxDispLen = d.iMaxDispLen;
        }
    }
    if (parts & domain_derivation::kMaxInpLen) field.iMaxInpLen = d.iMaxInpLen;
    if (parts & domain_derivation::kDisplayFormat) {
        if (type == kTypeMultiLineText)
            field.bLinkDisplFormatToDomain = false;
        else
            field.sDisplayFormat = d.sDisplayFormat;
    }
    if (parts & domain_derivation::kUpperDefault) setUpperDefault(field, d);
    const int16_t length = gCALV_iComputeFieldLength(int16_t(index));
    gaFields[size_t(index)].iFieldLength = length;
    return true;
}

// A field that took values from its domain after it was added is stored whole by the next save.
void markDerived(FieldDefinition& f) {
    if (!f.sDefaultValue.isEmpty()) f.bChanged302 = true;
    f.bChanged = f.bChanged301 = f.bChanged308 = true;
    gbModified = true;
}

template <class Visit>
void forEachField(Visit visit) {
    for (int i = 1; i <= giNrOfFields; ++i) {
        FieldDefinition* f = fieldAt(i);
        if (f && f->lFieldId != -1) visit(i, *f);
    }
}

}  // namespace

void gDD_UpgradeGroups() {
    const int revision = giDefinitionsRevision;
    for (size_t i = 0; i < gaGroups.size(); ++i) {
        GroupDefinition& g = gaGroups[i];
        if (g.Grpi == -1) continue;
        markChanged(upgradeGroup(static_cast<int>(i), g, revision), g.bChanged);
    }
}

void gDD_UpgradeFields() {
    const int revision = giDefinitionsRevision;
    forEachField([&](int, FieldDefinition& f) {
        if (!upgradeField(f, revision)) return;
        f.bChanged = true;
        markChanged(true, f.bChanged308);
    });
}

void gDD_SyncFieldsWithDomains() {
    forEachField([](int index, FieldDefinition& f) { syncField(index, f); });
}

void gDD_SyncFieldWithDomain(int32_t index) {
    if (FieldDefinition* f = fieldAt(index); f && index > 0 && f->lFieldId != -1) syncField(index, *f);
}

void gDD_DeriveFromDomain(int32_t index, uint8_t parts) {
    FieldDefinition* f = fieldAt(index);
    if (!f || index < 1) return;
    const DomainDefinition* domain = domainGivingValuesAt(f->nDomainIndex);
    // A check box's yes value is one of the constants.
    // Constants left unread by a failed read leave the field pending below.
    if (domain && domain->lDataType == kTypeEnumeration && !domain->bConstantsLoaded)
        (void)gCALV_FillEnumSets();
    f = fieldAt(index);
    if (domainUnread(f->nDomainIndex)) {
        f->nPendingDerivation = parts;
        return;
    }
    f->nPendingDerivation = domain_derivation::kNone;
    deriveParts(index, parts);
}

void gDD_KeepUsersChoices(int32_t index, const FieldDefinition& shown) {
    FieldDefinition* f = fieldAt(index);
    if (!f || index < 1 || f->nPendingDerivation == domain_derivation::kNone) return;
    uint8_t parts = f->nPendingDerivation;
    const auto chosen = [&parts](bool changed, uint8_t part) {
        if (changed) parts &= uint8_t(~part);
    };
    // By the values: the window sets the link boxes by what it knows of the domain's type, whatever the
    // user does, so a link alone tells no choice.
    chosen(f->lControl != shown.lControl || f->iYesValue != shown.iYesValue, domain_derivation::kControl);
    chosen(f->iMaxDispLen != shown.iMaxDispLen, domain_derivation::kMaxDispLen);
    chosen(f->iMaxInpLen != shown.iMaxInpLen, domain_derivation::kMaxInpLen);
    chosen(f->sDisplayFormat != shown.sDisplayFormat, domain_derivation::kDisplayFormat);
    chosen(f->bDefault != shown.bDefault || f->sDefaultValue != shown.sDefaultValue,
           domain_derivation::kUpperDefault);
    f->nPendingDerivation = parts;
    if (domainUnread(f->nDomainIndex)) return;
    // The domain was read while the window stood open: the rest is derived now, and what the field links to
    // the domain follows it, as the save's read again would do.
    f->nPendingDerivation = domain_derivation::kNone;
    if (deriveParts(index, parts)) markDerived(*f);
    syncField(index, *f);
}

void gDD_DerivePendingFromDomains() {
    forEachField([](int index, FieldDefinition& f) {
        if (f.nPendingDerivation == domain_derivation::kNone || domainUnread(f.nDomainIndex)) return;
        const uint8_t parts = std::exchange(f.nPendingDerivation, domain_derivation::kNone);
        if (deriveParts(index, parts)) markDerived(gaFields[size_t(index)]);
    });
}
