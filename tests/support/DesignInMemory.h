#pragma once
// The design in memory as text, member by member, to compare it at two moments: every member of every
// group, field and form command by its name, the field order, and what the store and the structure
// links keep beside the arrays.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Global.h"
#include "core/mod_Pointers.h"
#include "storage/mod_DesignDefinitions.h"

namespace testsupport {

template <class Record>
void addMemberRows(QStringList& rows, const char* kind, const std::vector<Record>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
        QStringList values;
        for (const RecordMember<Record>& member : gCALV_Members<Record>())
            values << QLatin1String(member.name) + QLatin1Char('=') + gCALV_MemberText(member, records[i]);
        rows << QStringLiteral("%1%2 ").arg(QLatin1String(kind)).arg(i) + values.join(QLatin1Char(' '));
    }
}

inline QStringList designInMemory() {
    QStringList rows;
    addMemberRows(rows, "g", gaGroups);
    addMemberRows(rows, "f", gaFields);
    addMemberRows(rows, "c", gaSpecificCommands);
    for (size_t i = 0; i < gaFieldOrder.size(); ++i)
        rows << QStringLiteral("o%1 nOmod=%2 lFieldId=%3 bOutOfOrder=%4")
                    .arg(i)
                    .arg(gaFieldOrder[i].nOmod)
                    .arg(gaFieldOrder[i].lFieldId)
                    .arg(gaFieldOrder[i].bOutOfOrder);
    rows << QStringLiteral("fields %1 stamp %2 revision %3 documentation deletes %4")
                .arg(giNrOfFields)
                .arg(glFormStamp)
                .arg(giDefinitionsRevision)
                .arg(gCALV_DocuDeletesDue().join(QLatin1Char(',')));
    rows << QStringLiteral("pending renumbering=%1 overflow=%2 reload=%3")
                .arg(gbRenumberOmods)
                .arg(gbOmodsOverflow)
                .arg(gbReloadFormCommands);
    return rows;
}

// The members that differ between two walks of the same records, each with its record.
inline QString changedMembers(const QStringList& now, const QStringList& before) {
    QStringList changed;
    if (now.size() != before.size())
        changed << QStringLiteral("%1 rows, not %2").arg(now.size()).arg(before.size());
    for (qsizetype row = 0; row < std::min(now.size(), before.size()); ++row) {
        const QStringList a = now[row].split(QLatin1Char(' ')), b = before[row].split(QLatin1Char(' '));
        for (qsizetype i = 1; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) changed << a[0] + QLatin1Char(' ') + a[i] + QStringLiteral(", was ") + b[i];
    }
    return changed.join(QStringLiteral("; "));
}

}  // namespace testsupport
