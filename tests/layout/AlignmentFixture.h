#pragma once
// Builds small forms for the alignment: the design tree and consistent records (links, field order,
// group levels), as the link rebuild would leave them. Order numbers are ten times the field index,
// so a look-up that confused the two would show.
#include <QString>
#include <ostream>

#include "core/DesignTree.h"
#include "core/mod_Global.h"
#include "layout/mod_Alignment.h"

enum class Align { Default, Equal, Specific };

// A field as the fixtures describe it; by default a label beside a one-row field with data.
struct F {
    int ll = 10;  // iLabelLengthSO
    int fl = 8;   // iFieldLength
    bool label = true;
    bool data = true;
    int control = 0;
    bool above = false;
    int labelHeight = 1;
    bool ib = false;  // bImmediateBehind
    int height = 0;   // iFieldHeight
    int domain = 1;   // 1 plain (type 6), 2 four constants, 3 multi-line text
    QString labelCode = QStringLiteral("qzlab");
};

struct Pos {
    int lx, fx, end, col, row;
    friend bool operator==(const Pos&, const Pos&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Pos& p) {
        return os << "(" << p.lx << ", " << p.fx << ", " << p.end << ", " << p.col << ", " << p.row << ")";
    }
};

class FormBuilder {
  public:
    FormBuilder() {
        gGLOB_ResetCoreState();
        gALIGN_ResetState();
        gaGroups.resize(1);
        gaGroups[0].Grpi = 1;
        gaGroups[0].iGroupWidth = 1;
        gaGroups[0].sNodeKey = QStringLiteral("g_0");
        gaFields.resize(1);
        gaFieldOrder.resize(1);
        gaDomains.resize(4);
        gaDomains[1] = domain(QStringLiteral("tsdom.text"), 6, 0);
        gaDomains[2] = domain(QStringLiteral("tsdom.opts"), 3, 4);
        gaDomains[3] = domain(QStringLiteral("tsdom.memo"), 10, 0);
        giNrOfDomains = giDomainsUBound = 3;
        root = tree.add({}, TreeRelation::Child, QStringLiteral("g_0"), QStringLiteral("form")).node;
    }

    DesignNode group(DesignNode parent, Align align = Align::Default, bool box = false) {
        const int index = int(gaGroups.size());
        GroupDefinition& g = gaGroups.emplace_back();
        g.Grpi = int16_t(index + 1);
        g.iGroupWidth = 1;
        g.bShowGroupBox = box;
        g.lAlignmentGroupId = int16_t(align == Align::Equal ? 0 : align == Align::Default ? -index : index);
        GroupDefinition& p = groupOfNode(parent);
        g.lGroupLevel = int16_t(std::max<int>(p.lGroupLevel, 0) + 1);
        g.lParentGroup = p.Grpi;
        if (p.lChildGroup == 0) p.lChildGroup = g.Grpi;
        g.sNodeKey = QStringLiteral("g_%1").arg(index);
        return tree.add(parent, TreeRelation::Child, g.sNodeKey, g.sNodeKey).node;
    }

    // A field under a group node or under a field node; returns its node. The field's index is the
    // number of fields made so far.
    DesignNode field(DesignNode parent, const F& spec) {
        const int index = int(gaFields.size());
        FieldDefinition& f = gaFields.emplace_back();
        f.lFieldId = int16_t(index);
        f.nOmod = int16_t(index * 10);
        f.iLabelLengthSO = int16_t(spec.ll);
        f.iLabelHeightSO = int16_t(spec.labelHeight);
        f.iFieldLength = int16_t(spec.fl);
        f.sLabelCode = spec.label ? spec.labelCode : QString();
        f.lControl = spec.control;
        f.lLabelPosition = spec.above ? 2 : 1;
        f.bImmediateBehind = spec.ib;
        f.iFieldHeight = int16_t(spec.height);
        if (spec.data) {
            f.sDomainPackage = QStringLiteral("ts");
            f.sDomainCode = gaDomains[std::size_t(spec.domain)].sDomain.mid(2);
            f.nDomainIndex = int16_t(spec.domain);
        }
        const QString parentKey = tree.key(parent);
        if (parentKey.startsWith(QLatin1String("f_"))) {
            FieldDefinition& p = gaFields[std::size_t(parentKey.mid(2).toInt())];
            f.Grpi = p.Grpi;
            f.lParentField = p.nOmod;
            f.bFollowUp = true;
            if (p.lChildField == 0) p.lChildField = f.nOmod;
        } else {
            GroupDefinition& g = groupOfNode(parent);
            f.Grpi = g.Grpi;
            if (g.lFirstField == 0) g.lFirstField = f.nOmod;
        }
        gaFieldOrder.push_back(FieldOrderEntry{f.nOmod, index, 0});
        giNrOfFields = int16_t(index);
        f.sNodeKey = QStringLiteral("f_%1").arg(index);
        return tree.add(parent, TreeRelation::Child, f.sNodeKey, f.sNodeKey).node;
    }

    // The placement over the records as built; the whole run also rebuilds them (alignment_run_test).
    void align() { mALIGN_PlaceFields(tree); }

    static Pos pos(int index) {
        const FieldDefinition& f = gaFields[std::size_t(index)];
        return {f.nLabelXPos, f.iFieldXPos, f.nFieldEndPos, f.iColumnId, f.iFieldYPos};
    }

    // (label start, field start, end) of column c of a group's template.
    static Pos templateColumn(int group, int c) {
        const AlignmentCell& t = gaAlignment[std::size_t(group)].aBlocks[0].aLines[0].aCells[std::size_t(c)];
        return {t.aiLabelX[1], t.aiFieldX[1], t.iNextX, 0, 0};
    }

    DesignTree tree;
    DesignNode root;

  private:
    GroupDefinition& groupOfNode(DesignNode node) {
        return gaGroups[std::size_t(tree.key(node).mid(2).toInt())];
    }
    static DomainDefinition domain(const QString& name, int dataType, int constants) {
        DomainDefinition d;
        d.sDomain = name;
        d.lDataType = int16_t(dataType);
        d.nNrOfConstants = int16_t(constants);
        d.bGivesValues = true;  // as read from the server
        return d;
    }
};
