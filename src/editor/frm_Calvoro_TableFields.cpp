#include "editor/frm_Calvoro_TableFields.h"

#include <QScopeGuard>
#include <optional>

#include "core/FixedText.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_TableFields.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

// Data types that never become fields of a form.
constexpr int kRefusedDataTypes[] = {8, 14};

const TableFieldDefinition& entryAt(int32_t index) {
    if (gaTableFields.empty()) gaTableFields.assign(1, TableFieldDefinition{});
    const TableFieldDefinition* t = tableFieldAt(index);
    return t ? *t : gaTableFields[0];
}

// The count of failed design reads as an insertion began; none outside one.
std::optional<uint64_t> failedReadsBeforeInsertion;

// The domain a field or table field names, loading every domain not loaded yet when it is not, where it
// gives values (domainGivingValuesAt). Within one insertion, a read that failed is not asked again: its
// box has told it once, and the save asks again.
const DomainDefinition* loadedDomain(int16_t index) {
    const DomainDefinition* domain = index > 0 ? domainAt(index) : nullptr;
    const bool failedInThisInsertion =
        failedReadsBeforeInsertion && gCALV_DesignReadFailureCount() != *failedReadsBeforeInsertion;
    if (domain && domain->lDataType == 0 && !failedInThisInsertion) {
        // One that fails leaves the domain unread, which the data type of 0 tells.
        (void)gCALV_FillDomains();
    }
    return domainGivingValuesAt(index);
}

// The entry whose data type decides whether the insertion may go on: the inserted table field, or
// the picker's selected entry for an insertion that names none, or none at all.
const TableFieldDefinition* gateEntry(const QString& sTableFieldKey) {
    if (!sTableFieldKey.isEmpty()) return tableFieldAt(frm_TableFields::entryOfKey(sTableFieldKey));
    frm_TableFields* picker = gTableFields();
    if (!picker) return nullptr;
    const DesignTree& tree = picker->tree();
    const DesignNode selected = tree.selected();
    return selected ? tableFieldAt(frm_TableFields::entryOfKey(tree.key(selected))) : nullptr;
}

int32_t fieldTypeCode(const char* name) {
    return gCALV_lCodeOfName(gaFieldTypes, QLatin1String(name));
}

uint8_t asFieldType(int32_t code) {
    return std::in_range<uint8_t>(code) ? uint8_t(code) : 0;
}

void setDomain(int32_t f, const QString& package, const QString& code) {
    FieldDefinition& field = gaFields[size_t(f)];
    field.sDomainPackage = package;
    field.sDomainCode = code;
    field.nDomainIndex = gCALV_lFindOrAddDomain(package + code);
    loadedDomain(field.nDomainIndex);
}

void fillOneViewField(int32_t f, const TableFieldDefinition& t, const QString& sText, bool bFrom,
                      bool bYesNo) {
    const GenerateFormState& state = gCVR_GenerateState();
    {
        FieldDefinition& field = gaFields[size_t(f)];
        field.bIsTableField = false;
        if (!bYesNo && !bFrom) field.bDependent = true;
    }
    if (sText.isEmpty()) {
        FieldDefinition& field = gaFields[size_t(f)];
        field.sDomainCode.clear();
        field.sDomainPackage.clear();
        field.iLabelLengthMO = 999;
        field.sLabelDescMO.clear();
        field.iLabelHeightMO = 0;
        field.nTableFieldIndex = 0;
        field.sFieldName = QStringLiteral("label.only");
        field.lFieldType = asFieldType(fieldTypeCode("display"));
        field.lLabelPosition = state.mbType4A ? 2 : 1;
        if (bFrom ? state.mbType4A : true) {
            field.sLabelCode =
                gsPackage + (bFrom ? QStringLiteral("gen.from.uc") : QStringLiteral("gen.to.uc"));
            field.iLabelLengthSO = 10;
            field.iLabelHeightSO = 1;
        }
    } else {
        if (bYesNo) {
            gaFields[size_t(f)].sFieldName = t.sFieldName + QStringLiteral(".txt");
            setDomain(f, gsPackage, QStringLiteral("yeno"));
        } else {
            gaFields[size_t(f)].sFieldName =
                t.sFieldName + (bFrom ? QStringLiteral(".f") : QStringLiteral(".t"));
            setDomain(f, t.sDomainPackage, t.sDomainCode);
        }
        FieldDefinition& field = gaFields[size_t(f)];
        field.bImmediateBehind = false;
        field.iElement = t.iElement;
        // A field of data, whatever its domain makes of it; never a label only.
        field.lControl = 0;
        gDD_DeriveFromDomain(f, !bYesNo && !bFrom
                                    ? domain_derivation::kPicked | domain_derivation::kUpperDefault
                                    : domain_derivation::kPicked);
        FieldDefinition& filled = gaFields[size_t(f)];
        if (bYesNo) {
            filled.bDefault = true;
            filled.sDefaultValue = filled.sDomainPackage + filled.sDomainCode + QStringLiteral(".no");
        }
    }
    FieldDefinition& field = gaFields[size_t(f)];
    // A label-only field stands for no table field: its entry is the empty one.
    const TableFieldDefinition& current = entryAt(field.nTableFieldIndex);
    if (current.sTableName != gsTableName) {
        field.lFieldType = asFieldType(fieldTypeCode("display"));
        field.bDependent = true;
        return;
    }
    if (bYesNo) return;
    if (state.mbType4A) {
        if (!bFrom) {
            field.sLabelCode = gsPackage + QStringLiteral("gen.hyphen");
            field.iLabelLengthSO = 1;
            field.iLabelHeightSO = 1;
            field.sLabelDescSO.clear();
        }
    } else {
        field.sLabelDescSO.clear();
        field.lLabelPosition = 3;
        field.sLabelCode = gsPackage + (bFrom ? QStringLiteral("gen.from.lc") : QStringLiteral("gen.to.lc"));
        field.iLabelLengthSO = 10;
        field.iLabelHeightSO = 1;
    }
    field.iLabelLengthMO = 999;
    field.sLabelDescMO.clear();
    field.iLabelHeightMO = 0;
}

void fillTwoViewField(int32_t f, const TableFieldDefinition& t, int iRelationship, const QString& sTargetKey,
                      bool bYesNo) {
    {
        FieldDefinition& field = gaFields[size_t(f)];
        field.bTableRef = !t.sRefPackage.trimmed().isEmpty();
        field.bIsTableField = true;
        field.sTableDefault = t.sInitialValue;
        field.bTableMandatory = t.bMandatory;
        field.iElement = t.iElement;
    }
    if (bYesNo) {
        gaFields[size_t(f)].sFieldName = t.sFieldName + QStringLiteral(".yn");
        gaFields[size_t(f)].bIsTableField = false;
        setDomain(f, gsPackage, QStringLiteral("yeno"));
    } else {
        gaFields[size_t(f)].sFieldName = t.sTableName + QLatin1Char('.') + t.sFieldName;
        setDomain(f, t.sDomainPackage, t.sDomainCode);
    }
    // A field of data, whatever its domain makes of it; never a label only.
    gaFields[size_t(f)].lControl = 0;
    gDD_DeriveFromDomain(f, domain_derivation::kPicked);
    FieldDefinition& field = gaFields[size_t(f)];
    field.bImmediateBehind = true;
    if (t.sTableName != gsTableName) {
        field.lFieldType = asFieldType(fieldTypeCode("display"));
        field.bDependent = true;
    }
    if (!gCALV_bIsFieldKey(sTargetKey) || iRelationship != kInsertAsChild) return;
    FieldDefinition* target = fieldAt(gCALV_lIndexOfKey(sTargetKey));
    // The flag is stored with the field's layout: a change must reach the next save.
    if (target && !target->bImmediateBehind) {
        target->bImmediateBehind = true;
        target->bChanged = target->bChanged308 = true;
    }
}

// The table fields whose expansions led to the entry, outermost first, joined by ",".
QString referencePath(const TableFieldDefinition& t) {
    QString path;
    int32_t parent = t.nParentIndex;
    // Each step goes to an earlier entry; the bound keeps a broken chain from running on.
    for (int steps = 0; parent != 0 && steps <= giNrOfTableFields; ++steps) {
        const TableFieldDefinition* p = tableFieldAt(parent);
        if (!p) break;
        const QString step = p->sTableName + QLatin1Char('.') + p->sFieldName;
        path = path.isEmpty() ? step : step + QLatin1Char(',') + path;
        parent = p->nParentIndex;
    }
    return path;
}

}  // namespace

GenerateFormState& gCVR_GenerateState() {
    static GenerateFormState state;
    return state;
}

bool mbInsertTableField(frm_Calvoro& window, int& iRelationship, const QString& sTargetKey,
                        const QString& sTableFieldKey, const QString& sText, const QString& sImage,
                        bool bFrom, bool& bYesNo, bool& bShowError) {
    if (gbOutOfResourcesShown) return false;
    // An insertion made within another counts as part of it.
    const std::optional<uint64_t> outer = failedReadsBeforeInsertion;
    if (!outer) failedReadsBeforeInsertion = gCALV_DesignReadFailureCount();
    const auto insertionEnds = qScopeGuard([outer] { failedReadsBeforeInsertion = outer; });
    if (const TableFieldDefinition* gate = gateEntry(sTableFieldKey)) {
        const DomainDefinition* domain = loadedDomain(gate->nDomainIndex);
        if (domain &&
            std::ranges::find(kRefusedDataTypes, domain->lDataType) != std::end(kRefusedDataTypes)) {
            if (bShowError) gGLOB_ShowMessage(2, 28, 48, domain->sDataTypeDesc);
            return false;
        }
    }
    DesignTree& tree = window.tree();
    const DesignNode target = tree.find(sTargetKey);
    if (!target) return false;
    gGLOB_WriteLog(QStringLiteral("----- mbInsertTableField ------, ") + sTargetKey + QStringLiteral(", ") +
                   sTableFieldKey + QStringLiteral(", ") + sText);
    QString key;
    const int32_t f = gCALV_lNewRecord(QStringLiteral("field"), key);
    if (f < 1 || !gGLOB_IsFieldIndex(f)) return false;
    const int32_t t = sTableFieldKey.isEmpty() ? 0 : frm_TableFields::entryOfKey(sTableFieldKey);
    const TableFieldDefinition entry = entryAt(t);
    {
        FieldDefinition& field = gaFields[size_t(f)];
        field.bIsTableField = field.bDependent = field.bTableRef = field.bTableMandatory = false;
        field.sTableDefault.clear();
        field.nTableFieldIndex = int16_t(t);
        if (entry.nParentIndex == 0) {
            field.sLabelCode = entry.sLabelCode;
            if (!entry.sLabelCode.isEmpty()) {
                field.sLabelDescSO = entry.sLabelDescSO;
                field.iLabelLengthSO = entry.iLabelLengthSO;
                field.iLabelHeightSO = entry.iLabelHeightSO;
            }
        }
    }
    if (gZGLOB_IsOneViewForm())
        fillOneViewField(f, entry, sText, bFrom, bYesNo);
    else
        fillTwoViewField(f, entry, iRelationship, sTargetKey, bYesNo);

    FieldDefinition& field = gaFields[size_t(f)];
    const TableFieldDefinition& current = entryAt(field.nTableFieldIndex);
    field.bMandatoryInput = false;
    // The count of the table field it was made for, also for a label-only field, whose own entry
    // was emptied above: the row of an array field stands for all its elements.
    field.nTableNrOfElements = entry.iNrOfElements;
    if (current.nParentIndex != 0) field.sInpRefExpr = referencePath(current);
    const QString text = window.msFieldProps(f, QString());
    FieldDefinition& placed = gaFields[size_t(f)];
    if (!placed.sDefaultValue.isEmpty()) placed.bChanged302 = true;
    const TreeRelation relation =
        iRelationship == kInsertAsNextSibling ? TreeRelation::Next : TreeRelation::Child;
    const TreeAddResult added = tree.add(target, relation, key, text, sImage);
    if (!added.ok()) {
        gCALV_ReleaseRecord(QStringLiteral("field"), f);
        return false;
    }
    if (relation == TreeRelation::Child) tree.setExpanded(target, true);
    placed.sNodeKey = key;
    tree.setDropHighlight(added.node);
    tree.setSelected(added.node);
    gGLOB_WriteLog(QStringLiteral("TableField '") + placed.sFieldName.trimmed() +
                   QStringLiteral("' Inserted into Tree"));
    return true;
}

void mDropFromTableFields(frm_Calvoro& window, const QString& targetKey) {
    gGLOB_WriteLog(QStringLiteral("----- mDropFromTableFields ------"));
    frm_TableFields* picker = gTableFields();
    if (!picker) return;
    DesignTree& fields = picker->tree();
    const DesignNode source = fields.selected();
    DesignTree& tree = window.tree();
    const DesignNode target = tree.find(targetKey);
    if (!source || !target) return;
    int relationship = kInsertAsChild;
    if (gCALV_bIsFieldKey(targetKey)) {
        const DesignNode reference = fields.parent(source);
        // A field of an expanded reference goes under the form field made from that reference.
        if (reference && gCALV_bTableFieldIsField(fields.key(reference), targetKey)) {
            relationship = kInsertAsChild;
        } else if (window.mbNodeChainOk(target)) {
            relationship = kInsertAsNextSibling;
        } else if (tree.childCount(target) > 0) {
            gGLOB_ShowMessage(2, 9, 48);
            return;
        }
    }
    bool yesNo = false;
    bool showError = true;
    if (mbInsertTableField(window, relationship, targetKey, fields.key(source), fields.text(source),
                           fields.image(source), false, yesNo, showError))
        gbModified = true;
}

void mDropTableFieldOnTree(frm_Calvoro& window) {
    DesignTree& tree = window.tree();
    const DesignNode target = tree.dropHighlight();
    if (!target) return;
    platform::dialogs().setMousePointer(platform::PointerHourglass);
    gbTreeRedraw = false;
    mDropFromTableFields(window, tree.key(target));
    gbTreeRedraw = true;
    tree.setVisible(true);
    platform::dialogs().setMousePointer(platform::PointerDefault);
}

void mMoveTableField(frm_Calvoro& window, const QString& sKey) {
    Q_UNUSED(sKey);
    gGLOB_WriteLog(QStringLiteral("----- mMoveTableField ------"));
    mDropTableFieldOnTree(window);
}

void gCVR_ResetGenerateState() {
    gCVR_GenerateState() = GenerateFormState{};
}

void mnuOOneTableField_Click(frm_Calvoro& window) {
    const bool loadedBefore = gbTableFieldsLoaded;
    frm_TableFields& picker = gCVR_LoadTableFields(window);
    // A listing that failed before is made again now that the list is asked for.
    if (loadedBefore) picker.mRelistWhenTableChanged();
    gbShowTableFields = true;
    picker.show();
    picker.raise();
    picker.activateWindow();
}
