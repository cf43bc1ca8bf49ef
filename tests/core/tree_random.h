#pragma once
// One random edit of a design tree, for the tests that check that long series of edits keep the tree
// (and whatever mirrors it) consistent. A fixed seed makes every run the same.
#include <QRandomGenerator>
#include <QString>

#include "core/DesignTree.h"

inline void randomTreeEdit(DesignTree& tree, QRandomGenerator& rng, int& nextKey) {
    const QList<DesignNode> all = tree.nodesInDisplayOrder();
    auto pick = [&] { return all.isEmpty() ? DesignNode() : all[rng.bounded(int(all.size()))]; };
    const DesignNode a = pick();
    const DesignNode b = pick();
    switch (all.isEmpty() ? 0 : rng.bounded(8)) {
        case 0:
        case 1:
            tree.add(a, TreeRelation(rng.bounded(6)), QString("k%1").arg(nextKey++), "t");
            break;
        case 2:
            if (rng.bounded(3) == 0) tree.remove(a);
            break;
        case 3:
            tree.moveToFirstChild(a, b);
            break;
        case 4:
            rng.bounded(2) ? tree.swapWithNext(a) : tree.swapWithPrevious(a);
            break;
        case 5: {
            // Positions one beyond the end are asked for too: they must be refused.
            const DesignNode p = tree.parent(b);
            tree.moveTo(a, p, rng.bounded((p ? tree.childCount(p) : tree.topNodeCount()) + 2));
            break;
        }
        case 6:
            tree.setText(a, QString::number(rng.bounded(100)));
            break;
        case 7:
            rng.bounded(2) ? tree.setDropHighlight(a) : tree.setSelected(a);
            break;
    }
}
