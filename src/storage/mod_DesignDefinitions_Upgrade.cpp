// Bringing designs stored by older revisions into the current form, and taking the values that a field
// links to its domain from the domain as the server has it now.
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Lookups.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

constexpr int kControlCheckBox = 1;
constexpr int kControlOptions = 2;
constexpr int kControlLabelOnly = 5;
constexpr int kControlText = 6;

constexpr int kTypeEnumeration = 7;
constexpr int kTypeString = 6;
constexpr int kTypeMultibyte = 11;

// The domain a field names; the sentinel (no domain) for a field without one or with a stale index.
const DomainDefinition& domainOf(const FieldDefinition& f) {
    if (const DomainDefinition* d = domainAt(f.nDomainIndex)) return *d;
    static const DomainDefinition none;
    return gaDomains.empty() ? none : gaDomains[0];
}

bool isText(int type) {
    return type == kTypeString || type == kTypeMultibyte;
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
    if (f.lControl == kControlLabelOnly && f.bIsTableField) {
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
    // A domain the server does not hold, or holds with values no field can take, has no values to give:
    // synced to it, the field would lose its own lengths and format. The box that named the domain has
    // told it.
    if (gCALV_bDomainGivesNoValues(f.nDomainIndex)) return;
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
    const bool formattedType = type == 1 || type == 2 || type == 3 || type == 9 || type == 12;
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

void gDD_ApplyDomainRule(int32_t index) {
    if (!gGLOB_IsFieldIndex(index)) return;
    const DomainDefinition* domain = domainAt(gaFields[size_t(index)].nDomainIndex);
    const int type = domain ? domain->lDataType : 0;
    FieldDefinition& field = gaFields[size_t(index)];
    field.lControl = isText(type) ? kControlText : 0;
    if (type == kTypeEnumeration) {
        gCALV_FillEnumSets();
        domain = domainAt(field.nDomainIndex);
        if (domain && domain->bIsCheckBox) {
            field.lControl = kControlCheckBox;
            field.iYesValue = domain->nYesValue;
        } else {
            field.lControl = kControlOptions;
        }
    }
    if (type == kTypeMultiLineText) {
        field.iFieldLength = 50;
        field.iFieldHeight = 5;
        field.iMaxDispLen = 50;
        // As a load computes it from the domain, so that a reopened form stores no other value.
        field.iMaxInpLen = domain ? domain->iMaxInpLen : 0;
        field.bLinkDisplFormatToDomain = false;
        field.bLinkMaxDisplLenToDomain = false;
        return;
    }
    if (domain) {
        field.iMaxDispLen = domain->iMaxDispLen;
        field.iMaxInpLen = domain->iMaxInpLen;
        field.sDisplayFormat = domain->sDisplayFormat;
    }
    field.iFieldLength = gCALV_iComputeFieldLength(int16_t(index));
}

void gDD_SetUpperDefault(FieldDefinition& field) {
    const DomainDefinition* domain = domainAt(field.nDomainIndex);
    const int type = domain ? domain->lDataType : 0;
    const int display = domain ? domain->iMaxDispLen : 0;
    field.bDefault = true;
    if (type >= 1 && type <= 3) {
        field.sDefaultValue = nines(display);
    } else if (type == kTypeString || type == kTypeEnumeration || type == kTypeMultibyte) {
        field.sDefaultValue = QStringLiteral("fmax($#)");
    } else if (type == 9 || type == 12) {
        field.bDefault = false;
        field.sDefaultValue.clear();
    } else {
        field.sDefaultValue = nines(display);
        if (field.iMaxInpLen > 0 && domain)
            field.sDefaultValue += QLatin1Char('.') + nines(domain->iMaxInpLen);
    }
}

void gDD_KeepDerivationWhileUnread(int32_t index, uint8_t derivation) {
    FieldDefinition* f = fieldAt(index);
    if (!f || index < 1) return;
    f->nPendingDerivation = domainUnread(f->nDomainIndex) ? derivation : domain_derivation::kNone;
}

void gDD_DerivePendingFromDomains() {
    forEachField([](int index, FieldDefinition& f) {
        if (f.nPendingDerivation == domain_derivation::kNone) return;
        const uint8_t derivation = f.nPendingDerivation;
        gDD_ApplyDomainRule(index);
        FieldDefinition& derived = gaFields[size_t(index)];
        if (derivation == domain_derivation::kControlAndUpperDefault) gDD_SetUpperDefault(derived);
        if (!derived.sDefaultValue.isEmpty()) derived.bChanged302 = true;
        derived.bChanged = derived.bChanged301 = derived.bChanged308 = true;
        derived.nPendingDerivation = domain_derivation::kNone;
        gbModified = true;
    });
}
