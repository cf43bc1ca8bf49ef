#pragma once
// The design as a paste, a save and a load must keep it: the nesting of the tree's nodes, each with
// the values a copy carries and a save stores of its record. Two dumps are equal when the form is
// the same for every reader.
#include <QStringList>

#include "clipboard/mod_Clipboard_Xml.h"
#include "core/DesignTree.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"

namespace dump {

// The values a copy carries and a save stores, of one record.
template <class Record>
QString carried(const std::vector<ClipRow<Record>>& rows, const Record& record) {
    QStringList values;
    for (const ClipRow<Record>& row : rows) {
        if (row.id != ClipId::None) continue;
        for (const RecordMember<Record>& m : gCALV_Members<Record>())
            if (m.pointer == row.member && m.isStored())
                values << row.tag + "=" + gCALV_MemberText(m, record);
    }
    return values.join(' ');
}

// One line per node in display order: its depth in dots, its kind, its record's values.
inline QStringList designTree(const DesignTree& t) {
    QStringList lines;
    for (const DesignNode n : t.nodesInDisplayOrder()) {
        int depth = 0;
        for (DesignNode p = t.parent(n); p; p = t.parent(p)) ++depth;
        const QString key = t.key(n);
        const int index = gCALV_lIndexOfKey(key);
        QString values;
        if (gCALV_bIsFieldKey(key) || key.startsWith("p_"))
            values = carried(gCLIP_FieldRows(), gaFields[size_t(index)]);
        else if (key != "g_0")
            values = carried(gCLIP_GroupRows(), gaGroups[size_t(index)]);
        lines << QString(depth, '.') + key.left(1) + " " + values;
    }
    return lines;
}

}  // namespace dump
