#include "core/mod_Pointers_Walk.h"

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"

#include <algorithm>

namespace {

using enum PtrColumn;

bool groupInUse(int32_t g) {
    return gGLOB_IsGroupIndex(g) && gaGroups[size_t(g)].Grpi > 0;
}
bool fieldInUse(int32_t f) {
    return gGLOB_IsFieldIndex(f) && f <= giNrOfFields && gaFields[size_t(f)].lFieldId > 0;
}
bool isVirtual(int32_t g) {
    return gGLOB_IsGroupIndex(g) && gaGroups[size_t(g)].bVirtualGroup;
}
// A group number's group; -1 where it names none in use.
int32_t groupOfNumber(int32_t grpi) {
    return groupInUse(grpi - 1) ? grpi - 1 : -1;
}

PtrLink groupLink(int32_t g, PtrColumn column, int32_t value) {
    return {false, gaGroups[size_t(g)].Grpi, column, value};
}
PtrLink fieldLink(int32_t f, PtrColumn column, int32_t value) {
    return {true, f, column, value};
}

}  // namespace

QLatin1String gPTR_ColumnName(PtrColumn column) {
    switch (column) {
        case None:
            return {};
        case Pare:
            return QLatin1String("pare");
        case Prev:
            return QLatin1String("prev");
        case Next:
            return QLatin1String("next");
        case Chld:
            return QLatin1String("chld");
        case Fld1:
            return QLatin1String("fld1");
        case Grpi:
            return QLatin1String("grpi");
    }
    return {};
}

QString PtrLink::named() const {
    return (ofField ? QStringLiteral("qxlmd308 sequ ") : QStringLiteral("qxlmd315 grpi ")) +
           QString::number(number) + QLatin1Char(' ') + gPTR_ColumnName(column) + QStringLiteral(" = ") +
           QString::number(value);
}

int32_t gPTR_FieldOfOrder(int32_t omod) {
    const int32_t f = gCALV_vFieldIndexOfOmod(omod).value_or(0);
    return gGLOB_IsFieldIndex(f) ? f : 0;
}

PtrAnchor gPTR_GroupAnchor(int32_t g) {
    PtrAnchor anchor;
    if (!gGLOB_IsGroupIndex(g)) return anchor;
    const GroupDefinition& group = gaGroups[size_t(g)];
    if (group.lPreviousGroup != 0) {
        anchor.kind = PtrAnchor::Kind::AfterGroup;
        anchor.link = groupLink(g, Prev, group.lPreviousGroup);
        anchor.record = groupOfNumber(group.lPreviousGroup);
    } else {
        anchor.kind = PtrAnchor::Kind::FirstUnder;
        anchor.link = groupLink(g, Pare, group.lParentGroup);
        anchor.record = groupOfNumber(group.lParentGroup);
    }
    if (anchor.record < 0) anchor.kind = PtrAnchor::Kind::None;
    return anchor;
}

PtrAnchor gPTR_FieldAnchor(int32_t f) {
    PtrAnchor anchor;
    if (!gGLOB_IsFieldIndex(f)) return anchor;
    const FieldDefinition& field = gaFields[size_t(f)];
    if (field.lParentField != 0) {
        anchor.kind = PtrAnchor::Kind::UnderField;
        anchor.link = fieldLink(f, Pare, field.lParentField);
        const int32_t parent = gPTR_FieldOfOrder(field.lParentField);
        anchor.record = fieldInUse(parent) ? parent : -1;
    } else {
        anchor.kind = PtrAnchor::Kind::InGroup;
        anchor.link = fieldLink(f, Grpi, field.Grpi);
        anchor.record = groupOfNumber(field.Grpi);
    }
    if (anchor.record < 0) anchor.kind = PtrAnchor::Kind::None;
    return anchor;
}

int32_t gPTR_NodeGroupOfField(int32_t f) {
    const PtrAnchor anchor = gPTR_FieldAnchor(f);
    if (anchor.kind != PtrAnchor::Kind::InGroup) return -1;
    // The form itself is virtual too, and holds its fields under its own node.
    if (anchor.record == 0 || !isVirtual(anchor.record)) return anchor.record;
    return groupOfNumber(gaGroups[size_t(anchor.record)].lParentGroup);
}

int32_t DesignPlacement::following(int32_t n) const {
    if (first_[size_t(n)] != kNone) return first_[size_t(n)];
    for (; n != kNone; n = parent_[size_t(n)])
        if (next_[size_t(n)] != kNone) return next_[size_t(n)];
    return kNone;
}

namespace {

// The value of the link a node's record holds in the column: one of the links that lead down and along.
int32_t linkValue(const DesignPlacement& p, int32_t from, PtrColumn column) {
    if (p.isFieldNode(from)) {
        const FieldDefinition& f = gaFields[size_t(p.recordOf(from))];
        return column == Chld ? f.lChildField : f.lNextField;
    }
    const GroupDefinition& g = gaGroups[size_t(from)];
    return column == Chld ? g.lChildGroup : column == Fld1 ? g.lFirstField : g.lNextGroup;
}

PtrLink linkOf(const DesignPlacement& p, int32_t from, PtrColumn column) {
    const int32_t value = linkValue(p, from, column);
    return p.isFieldNode(from) ? fieldLink(p.recordOf(from), column, value) : groupLink(from, column, value);
}

// Whether a record's own row anchors it as the walk would place it: by that kind of anchor, to that record.
bool anchoredAt(const PtrAnchor& anchor, PtrAnchor::Kind kind, int32_t record) {
    return anchor.kind == kind && anchor.record == record;
}

}  // namespace

PtrLink DesignPlacement::reachedBy(int32_t n) const {
    const int32_t from = reachedFrom_[size_t(n)];
    const PtrColumn column = reachedColumn_[size_t(n)];
    if (from == kNone || column == None) return {};
    return linkOf(*this, from, column);
}

// The walk: fills a DesignPlacement. Its state is its own, so that a walk (the design's or a
// paste's) starts from nothing. Each placed record's chains are followed once, from a list of the
// records still to fill rather than by recursion, so that neither a deep tree nor a long chain costs
// stack; the steps are linear in the records.
class PlacementWalk {
  public:
    PlacementWalk() {
        DesignPlacement& p = p_;
        p.groups_ = int32_t(gaGroups.size());
        const size_t nodes = size_t(p.groups_) + size_t(std::max<int32_t>(giNrOfFields, 0)) + 1;
        for (std::vector<int32_t>* v : {&p.parent_, &p.first_, &p.last_, &p.next_, &p.prev_, &p.reachedFrom_})
            v->assign(nodes, DesignPlacement::kNone);
        p.reachedColumn_.assign(nodes, None);
        p.flags_.assign(nodes, 0);
    }

    DesignPlacement design() {
        if (!groupInUse(0)) return std::move(p_);
        placeTop(0);
        flags(0) |= DesignPlacement::kWalked;
        fill(0);
        reattachTheRest();
        return std::move(p_);
    }

    DesignPlacement pastedGroups(int32_t g) {
        if (!groupInUse(g)) return std::move(p_);
        placeTop(g);
        flags(g) |= DesignPlacement::kWalked;
        // The groups of its next chain stand beside it, each where its own row puts it: after the one
        // before.
        std::vector<int32_t> tops{g};
        for (int32_t before = g, value = gaGroups[size_t(g)].lNextGroup; value > 0;) {
            const int32_t c = value - 1;
            if (!groupInUse(c) || walked(c) || isVirtual(c) ||
                !anchoredAt(gPTR_GroupAnchor(c), PtrAnchor::Kind::AfterGroup, before))
                break;
            placeTopAfter(c, before);
            flags(c) |= DesignPlacement::kWalked;
            reach(c, before, Next);
            tops.push_back(c);
            before = c;
            value = gaGroups[size_t(c)].lNextGroup;
        }
        for (const int32_t top : tops) fill(top);
        return std::move(p_);
    }

    DesignPlacement followUps(int32_t f) {
        if (!fieldInUse(f)) return std::move(p_);
        const int32_t node = p_.fieldNode(f);
        placeTop(node);
        fill(node);
        return std::move(p_);
    }

  private:
    bool placed(int32_t n) const { return (p_.flags_[size_t(n)] & DesignPlacement::kPlaced) != 0; }
    bool walked(int32_t g) const { return (p_.flags_[size_t(g)] & DesignPlacement::kWalked) != 0; }
    uint8_t& flags(int32_t n) { return p_.flags_[size_t(n)]; }

    void reach(int32_t n, int32_t from, PtrColumn column) {
        p_.reachedFrom_[size_t(n)] = from;
        p_.reachedColumn_[size_t(n)] = column;
    }
    // A link that leads to a record whose own row puts it elsewhere: the chain ends there, and the
    // first such link is kept for a record that no chain places.
    void claim(int32_t n, int32_t from, PtrColumn column) {
        if (!placed(n) && !walked(n) && p_.reachedFrom_[size_t(n)] == DesignPlacement::kNone)
            reach(n, from, column);
    }

    void link(int32_t n, int32_t parent, int32_t after) {
        p_.parent_[size_t(n)] = parent;
        const int32_t before =
            after == DesignPlacement::kNone ? p_.first_[size_t(parent)] : p_.next_[size_t(after)];
        p_.prev_[size_t(n)] = after;
        p_.next_[size_t(n)] = before;
        if (after != DesignPlacement::kNone)
            p_.next_[size_t(after)] = n;
        else
            p_.first_[size_t(parent)] = n;
        if (before != DesignPlacement::kNone)
            p_.prev_[size_t(before)] = n;
        else
            p_.last_[size_t(parent)] = n;
    }
    void unlink(int32_t n) {
        const int32_t parent = p_.parent_[size_t(n)];
        const int32_t before = p_.prev_[size_t(n)];
        const int32_t after = p_.next_[size_t(n)];
        if (before != DesignPlacement::kNone)
            p_.next_[size_t(before)] = after;
        else
            p_.first_[size_t(parent)] = after;
        if (after != DesignPlacement::kNone)
            p_.prev_[size_t(after)] = before;
        else
            p_.last_[size_t(parent)] = before;
    }
    // Last under the parent.
    void placeUnder(int32_t n, int32_t parent) {
        link(n, parent, p_.last_[size_t(parent)]);
        flags(n) |= DesignPlacement::kPlaced;
    }
    void placeTopAfter(int32_t n, int32_t sibling) {
        const int32_t after = p_.next_[size_t(sibling)];
        p_.prev_[size_t(n)] = sibling;
        p_.next_[size_t(n)] = after;
        p_.next_[size_t(sibling)] = n;
        if (after != DesignPlacement::kNone)
            p_.prev_[size_t(after)] = n;
        else
            p_.lastTop_ = n;
        flags(n) |= DesignPlacement::kPlaced;
    }
    void placeTop(int32_t n) {
        if (p_.lastTop_ == DesignPlacement::kNone) {
            p_.firstTop_ = p_.lastTop_ = n;
            flags(n) |= DesignPlacement::kPlaced;
        } else {
            placeTopAfter(n, p_.lastTop_);
        }
    }

    void fill(int32_t start) {
        pending_.assign(1, start);
        while (!pending_.empty()) {
            const int32_t n = pending_.back();
            pending_.pop_back();
            if (p_.isFieldNode(n))
                fillFollowUps(n);
            else
                fillGroup(n);
        }
    }

    // A group's chain of sub-groups, real and virtual (a virtual one stands for its run of fields),
    // then its chain of fields of its own. Each item of the sub-group chain must be anchored after the
    // item before it, the first first under the group; a field of its own must be anchored in the group.
    void fillGroup(int32_t p) {
        subGroups_.clear();
        int32_t from = p;
        PtrColumn column = Chld;
        for (int32_t value = gaGroups[size_t(p)].lChildGroup; value > 0;) {
            const int32_t c = value - 1;
            if (!groupInUse(c)) break;
            const GroupDefinition& group = gaGroups[size_t(c)];
            const bool fits =
                !walked(c) &&
                (from == p ? anchoredAt(gPTR_GroupAnchor(c), PtrAnchor::Kind::FirstUnder, p)
                           : anchoredAt(gPTR_GroupAnchor(c), PtrAnchor::Kind::AfterGroup, from));
            if (!fits) {
                claim(c, from, column);
                break;
            }
            flags(c) |= DesignPlacement::kWalked;
            reach(c, from, column);
            if (group.bVirtualGroup) {
                // No node of its own: its parent is kept for the report of what stands elsewhere.
                p_.parent_[size_t(c)] = p;
                placeFields(PtrAnchor::Kind::InGroup, c, p, c, Fld1, group.lFirstField);
            } else {
                placeUnder(c, p);
                pending_.push_back(c);
                subGroups_.push_back(c);
            }
            from = c;
            column = Next;
            value = group.lNextGroup;
        }
        const int32_t firstOwn =
            placeFields(PtrAnchor::Kind::InGroup, p, p, p, Fld1, gaGroups[size_t(p)].lFirstField);
        if (firstOwn != DesignPlacement::kNone)
            for (const int32_t c : subGroups_)
                if (gaGroups[size_t(c)].lFirstField > 0) placeAmongFields(p, c, firstOwn);
    }

    void fillFollowUps(int32_t node) {
        const FieldDefinition& field = gaFields[size_t(p_.recordOf(node))];
        if (field.nOmod != 0)
            placeFields(PtrAnchor::Kind::UnderField, p_.recordOf(node), node, node, Chld, field.lChildField);
    }

    // A chain of fields under a node: the follow-ups of a field (each anchored under the field of index
    // `owner`), or the fields of a group (each anchored in the group of index `owner`). The first node
    // placed, or none.
    int32_t placeFields(PtrAnchor::Kind kind, int32_t owner, int32_t under, int32_t from, PtrColumn column,
                        int32_t value) {
        int32_t first = DesignPlacement::kNone;
        while (value > 0) {
            const int32_t f = gPTR_FieldOfOrder(value);
            if (!fieldInUse(f)) break;
            const int32_t node = p_.fieldNode(f);
            const FieldDefinition& field = gaFields[size_t(f)];
            const bool fits = !placed(node) && anchoredAt(gPTR_FieldAnchor(f), kind, owner);
            if (!fits) {
                claim(node, from, column);
                break;
            }
            placeUnder(node, under);
            reach(node, from, column);
            pending_.push_back(node);
            if (first == DesignPlacement::kNone) first = node;
            from = node;
            column = Next;
            value = field.lNextField;
        }
        return first;
    }

    // A group that stores both sub-groups and fields of its own: each sub-group goes among the fields
    // by the order number of its first real field.
    void placeAmongFields(int32_t p, int32_t c, int32_t firstOwn) {
        const int32_t e = gPTR_FirstRealField(c);
        int32_t target = DesignPlacement::kNone;
        for (int32_t node = firstOwn; node != DesignPlacement::kNone; node = p_.next_[size_t(node)]) {
            int32_t value = 0;
            if (node == firstOwn)
                value = gPTR_FirstRealField(p);
            else if (p_.isFieldNode(node))
                value = gaFields[size_t(p_.recordOf(node))].nOmod;
            else
                value = gPTR_FirstRealField(node);
            if (value > e) {
                if (node == firstOwn) return;
                break;
            }
            target = node;
        }
        if (target == DesignPlacement::kNone || target == c) return;
        unlink(c);
        link(c, p, target);
    }

    // Whatever no chain placed goes last under the form: the groups, then the fields.
    void reattachTheRest() {
        for (int32_t g = 1; g < p_.groups_; ++g) {
            if (!groupInUse(g) || isVirtual(g) || placed(g)) continue;
            placeUnder(g, 0);
            flags(g) |= DesignPlacement::kReattached;
        }
        for (int32_t f = 1; f <= giNrOfFields && f < int32_t(gaFields.size()); ++f) {
            const int32_t node = p_.fieldNode(f);
            if (!fieldInUse(f) || placed(node)) continue;
            placeUnder(node, 0);
            flags(node) |= DesignPlacement::kReattached;
        }
    }

    DesignPlacement p_;
    std::vector<int32_t> pending_;
    std::vector<int32_t> subGroups_;
};

DesignPlacement gPTR_PlaceDesign() {
    return PlacementWalk().design();
}

DesignPlacement gPTR_PlacePastedGroups(int32_t g) {
    return PlacementWalk().pastedGroups(g);
}

DesignPlacement gPTR_PlaceFollowUps(int32_t f) {
    return PlacementWalk().followUps(f);
}

// ---- What stands elsewhere ------------------------------------------------------------------------
// A record that no chain placed stands elsewhere than its own row puts it. The report names one: a
// record that a placed record's link leads to, else one whose anchor stands in place (the chain there
// holds no place for it), else, where only loops of anchors are left, a record on such a loop. It
// names the record's anchor link and the link that leads to it or holds its place, each as it stands.

class PlacementReport {
  public:
    explicit PlacementReport(const DesignPlacement& p) : p_(p) {}

    std::optional<QString> run() {
        std::vector<int32_t> out;  // nodes out of place: groups (a virtual one with fields), then fields
        std::vector<uint8_t> holdsFields(size_t(p_.groups_), 0);
        std::vector<int32_t> fields;
        for (int32_t f = 1; f <= giNrOfFields && f < int32_t(gaFields.size()); ++f) {
            if (!fieldInUse(f) || !p_.reattached(p_.fieldNode(f))) continue;
            fields.push_back(p_.fieldNode(f));
            const PtrAnchor a = gPTR_FieldAnchor(f);
            if (a.kind == PtrAnchor::Kind::InGroup && a.record > 0) holdsFields[size_t(a.record)] = 1;
        }
        for (int32_t g = 1; g < p_.groups_; ++g)
            if (groupInUse(g) &&
                (p_.reattached(g) || (isVirtual(g) && !p_.walkedVirtual(g) && holdsFields[size_t(g)])))
                out.push_back(g);
        out.insert(out.end(), fields.begin(), fields.end());
        if (out.empty()) return std::nullopt;
        for (const int32_t n : out)
            if (p_.reachedFrom_[size_t(n)] != DesignPlacement::kNone) return describe(n);
        for (const int32_t n : out)
            if (anchorInPlace(n)) return describe(n);
        return describe(onALoop(out.front()));
    }

  private:
    PtrAnchor anchorOf(int32_t n) const {
        return p_.isFieldNode(n) ? gPTR_FieldAnchor(p_.recordOf(n)) : gPTR_GroupAnchor(n);
    }
    // The node of the record an anchor names (a group's node also for a virtual group).
    int32_t anchorNode(const PtrAnchor& a) const {
        return a.kind == PtrAnchor::Kind::UnderField ? p_.fieldNode(a.record) : a.record;
    }
    bool inPlace(int32_t n) const {
        if (p_.placed(n)) return !p_.reattached(n);
        return !p_.isFieldNode(n) && p_.walkedVirtual(n);
    }
    bool anchorInPlace(int32_t n) const {
        const PtrAnchor a = anchorOf(n);
        return a.kind == PtrAnchor::Kind::None || inPlace(anchorNode(a));
    }

    static QString nameOf(bool field, int32_t r) {
        return field ? QStringLiteral("sequ %1").arg(r)
                     : QStringLiteral("grpi %1").arg(gaGroups[size_t(r)].Grpi);
    }
    QString nameOf(int32_t n) const { return nameOf(p_.isFieldNode(n), p_.recordOf(n)); }

    // Following the anchors from a node out of place: the first node met a second time, which stands
    // on a loop of anchors.
    int32_t onALoop(int32_t n) const {
        std::vector<uint8_t> met(size_t(p_.nodeCount()), 0);
        while (!met[size_t(n)]) {
            met[size_t(n)] = 1;
            const PtrAnchor a = anchorOf(n);
            if (a.kind == PtrAnchor::Kind::None || inPlace(anchorNode(a))) return n;
            n = anchorNode(a);
        }
        return n;
    }
    bool anchorsLoopBack(int32_t n) const {
        const int32_t start = n;
        for (int32_t steps = 0; steps < p_.nodeCount(); ++steps) {
            const PtrAnchor a = anchorOf(n);
            if (a.kind == PtrAnchor::Kind::None || inPlace(anchorNode(a))) return false;
            n = anchorNode(a);
            if (n == start) return true;
        }
        return false;
    }

    bool isAncestorOrSelf(int32_t a, int32_t n) const {
        for (; n != DesignPlacement::kNone; n = p_.parent_[size_t(n)])
            if (n == a) return true;
        return false;
    }

    // The node a link leads to, none where it leads to no record in use.
    int32_t targetOf(int32_t from, PtrColumn column, bool ofFields) const {
        const int32_t value = linkValue(p_, from, column);
        if (value <= 0) return DesignPlacement::kNone;
        if (!ofFields) return groupInUse(value - 1) ? value - 1 : DesignPlacement::kNone;
        const int32_t f = gPTR_FieldOfOrder(value);
        return fieldInUse(f) ? p_.fieldNode(f) : DesignPlacement::kNone;
    }
    // Follows a chain as the walk followed it, from the link of `from` in `column`, marking each node
    // it passes, up to `stop` or the first link the walk did not follow: the node whose link ends it.
    int32_t follow(int32_t from, PtrColumn column, bool ofFields, int32_t stop,
                   std::vector<uint8_t>& passed) const {
        for (int32_t steps = 0; from != stop && steps < p_.nodeCount(); ++steps) {
            const int32_t target = targetOf(from, column, ofFields);
            if (target == DesignPlacement::kNone || p_.reachedFrom_[size_t(target)] != from ||
                p_.reachedColumn_[size_t(target)] != column || !inPlace(target) || passed[size_t(target)])
                break;
            passed[size_t(target)] = 1;
            from = target;
            column = Next;
        }
        return from;
    }

    struct Other {
        PtrLink link;
        QString why;  // what the link does where it holds the place: ", which makes a loop back to ..."
    };

    // The link of `from` in `column` that holds a place, with what it does: it leads back to a record
    // the chain passed, or above it.
    Other holding(int32_t from, PtrColumn column, bool ofFields, int32_t owner,
                  const std::vector<uint8_t>& passed, int32_t groupNumber) const {
        Other other{linkOf(p_, from, column), QString()};
        const int32_t target = targetOf(from, column, ofFields);
        if (target == DesignPlacement::kNone) return other;
        if (passed[size_t(target)] || target == from || isAncestorOrSelf(target, owner))
            other.why = QStringLiteral(", which makes a loop back to ") + nameOf(target);
        else if (ofFields && groupNumber != 0 && gaFields[size_t(p_.recordOf(target))].Grpi != groupNumber)
            other.why =
                QStringLiteral(", which leads to ") + nameOf(target) + QStringLiteral(" of another group");
        return other;
    }

    // The link that holds the place a record's anchor gives it: for a group the next link of the group
    // before it, or the first child link of its parent; for a field the link that passes it by to the
    // next field of its chain that stands in place, else the link at the end of that chain.
    Other holdingLink(int32_t n, const PtrAnchor& a) const {
        std::vector<uint8_t> passed(size_t(p_.nodeCount()), 0);
        if (!p_.isFieldNode(n)) {
            if (a.kind == PtrAnchor::Kind::FirstUnder)
                return holding(a.record, Chld, false, a.record, passed, 0);
            const int32_t owner = p_.parent_[size_t(a.record)];
            if (owner != DesignPlacement::kNone) follow(owner, Chld, false, a.record, passed);
            return holding(a.record, Next, false, owner, passed, 0);
        }
        const int32_t r = p_.recordOf(n);
        const FieldDefinition& field = gaFields[size_t(r)];
        const bool followUp = a.kind == PtrAnchor::Kind::UnderField;
        const int32_t owner = followUp                               ? p_.fieldNode(a.record)
                              : a.record != 0 && isVirtual(a.record) ? p_.parent_[size_t(a.record)]
                                                                     : a.record;
        int32_t value = field.lNextField;
        for (int32_t steps = 0; value > 0 && steps < p_.nodeCount(); ++steps) {
            const int32_t s = gPTR_FieldOfOrder(value);
            if (!fieldInUse(s) || s == r) break;
            const int32_t node = p_.fieldNode(s);
            if (inPlace(node)) {
                if (p_.parent_[size_t(node)] == owner && anchoredAt(gPTR_FieldAnchor(s), a.kind, a.record))
                    return {p_.reachedBy(node), QString()};
                break;
            }
            value = gaFields[size_t(s)].lNextField;
        }
        const int32_t start = followUp ? p_.fieldNode(a.record) : a.record;
        const PtrColumn column = followUp ? Chld : Fld1;
        const int32_t end = follow(start, column, true, DesignPlacement::kNone, passed);
        return holding(end, end == start ? column : Next, true, owner, passed, followUp ? 0 : field.Grpi);
    }

    // The column of the record's row that the other link does not agree with: its anchor, but for a
    // group first under its parent that a next link puts after a group, its previous-group link 0, and
    // for a field in a group that a link puts under a field, its parent link 0.
    PtrLink rowLink(int32_t n, const PtrAnchor& a, const PtrLink& other) const {
        const int32_t r = p_.recordOf(n);
        const bool byNext = other.column == Next;
        if (!p_.isFieldNode(n)) {
            const bool first = gaGroups[size_t(r)].lPreviousGroup == 0;
            return first && byNext && !other.ofField ? groupLink(r, Prev, 0) : a.link;
        }
        if (gaFields[size_t(r)].lParentField != 0) return a.link;
        bool underField = false;
        if (other.ofField) {
            const bool byChild = other.column == Chld;
            underField = byChild || (byNext && gaFields[size_t(other.number)].lParentField != 0);
        }
        return underField ? fieldLink(r, Pare, 0) : a.link;
    }

    QString describe(int32_t n) const {
        const PtrAnchor a = anchorOf(n);
        Other other;
        if (p_.reachedFrom_[size_t(n)] != DesignPlacement::kNone)
            other.link = p_.reachedBy(n);
        else if (a.kind != PtrAnchor::Kind::None)
            other = holdingLink(n, a);
        if (other.link.column == None)
            return QStringLiteral("no link leads to ") +
                   (p_.isFieldNode(n) ? QStringLiteral("qxlmd308 ") : QStringLiteral("qxlmd315 ")) +
                   nameOf(n) + QStringLiteral(", whose ") + gPTR_ColumnName(a.link.column) +
                   QStringLiteral(" = ") + QString::number(a.link.value);
        QString text = rowLink(n, a, other.link).named();
        if (anchorsLoopBack(n))
            text += QStringLiteral(" makes a loop back to ") + nameOf(n) + QStringLiteral(" and");
        return text + QStringLiteral(" does not agree with ") + other.link.named() + other.why;
    }

    const DesignPlacement& p_;
};

std::optional<QString> gPTR_MovedRecord(const DesignPlacement& placement) {
    return PlacementReport(placement).run();
}

int32_t gPTR_FirstRealField(int32_t g) {
    if (!gGLOB_IsGroupIndex(g)) return 0;
    int32_t o = gaGroups[size_t(g)].lFirstField;
    // Every field is visited at most once, so that a cyclic chain cannot loop.
    for (int32_t steps = 0; o != 0 && steps <= giNrOfFields; ++steps) {
        const int32_t f = gPTR_FieldOfOrder(o);
        if (f <= 0) return o;
        const FieldDefinition& field = gaFields[size_t(f)];
        if (!field.sDomainCode.isEmpty() || field.iColumnId != 0 || field.lNextField == 0) return o;
        if (field.lChildField != 0) {
            const int32_t child = gPTR_FieldOfOrder(field.lChildField);
            if (child > 0 && !gaFields[size_t(child)].sDomainCode.isEmpty()) return field.lChildField;
        }
        o = field.lNextField;
    }
    return o;
}
