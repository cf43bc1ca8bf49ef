#include "server/mod_ZarnGlobal_FormHeader.h"

#include "core/mod_Global.h"
#include "core/mod_Global_State.h"

bool gZGLOB_IsOneViewForm() {
    const bool hasMainTable = !gsTableName.trimmed().isEmpty();
    return !(hasMainTable && (giFormType == 1 || giFormType == 5));
}

bool gZGLOB_IsType4Form() { return giFormType == 4; }

QString gZGLOB_DomainDisplayText(int16_t domainIndex) {
    const DomainDefinition* domain = domainAt(domainIndex);
    if (!domain) return {};
    const QString& text = domain->sDataTypeDesc;
    switch (domain->lDataType) {
    case 2:
    case 3:
        return text + QStringLiteral(" (%1)").arg(domain->nDigb);
    case 4:
    case 5:
        return text + QStringLiteral(" (%1,%2)").arg(domain->nDigb).arg(domain->nDiga);
    case 6:
    case 11:
        return text + QStringLiteral(" (%1)").arg(domain->nLeng);
    default:
        return text;
    }
}
