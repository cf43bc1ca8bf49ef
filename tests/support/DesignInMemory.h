#pragma once
// The design in memory as text, member by member, to compare it at two moments: every member of every
// group, field and form command by its name, and the rest of the design's list (storage/
// mod_DesignInMemory.h) beside what the store keeps next to the arrays.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Global.h"
#include "core/mod_Pointers.h"
#include "storage/mod_DesignDefinitions.h"
#include "storage/mod_DesignInMemory.h"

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

inline void addMemberRows(QStringList& rows, const char* kind, const std::vector<FieldOrderEntry>& order) {
    for (size_t i = 0; i < order.size(); ++i)
        rows << QStringLiteral("%1%2 nOmod=%3 lFieldId=%4 bOutOfOrder=%5")
                    .arg(QLatin1String(kind))
                    .arg(i)
                    .arg(order[i].nOmod)
                    .arg(order[i].lFieldId)
                    .arg(order[i].bOutOfOrder);
}

template <class Number>
requires std::is_arithmetic_v<Number>
void addMemberRows(QStringList& rows, const char* name, Number value) {
    rows << QLatin1String(name) + QLatin1Char(' ') + QString::number(value);
}

// What a save may write (the parts its undo sets back), and beside it what only a store's commit moves
// on: the stamp, the revision and the documentation deletes. The lookups are not walked: no member table
// lists theirs, and a save never writes them.
inline QStringList designInMemory() {
    QStringList rows;
    DesignInMemory::eachMember<design_part::kRecords | design_part::kPending>(
        [&rows](const char* name, auto, const auto& global) { addMemberRows(rows, name, global); });
    rows << QStringLiteral("stamp %1 revision %2 documentation deletes %3")
                .arg(glFormStamp)
                .arg(giDefinitionsRevision)
                .arg(gCALV_DocuDeletesDue().join(QLatin1Char(',')));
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
