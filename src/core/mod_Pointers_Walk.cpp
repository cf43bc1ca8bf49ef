#include "core/mod_Pointers_Walk.h"

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"

#include <algorithm>

namespace {

// The columns a link is reached by, as reachedColumn_ holds them.
constexpr const char* kColumns[] = {nullptr, "pare", "prev", "next", "chld", "fld1"};
enum Column : uint8_t { kNoColumn, kPare, kPrev, kNext, kChld, kFld1 };

bool groupInUse(int32_t g) {
    return gGLOB_IsGroupIndex(g) && gaGroups[size_t(g)].Grpi > 0;
}
bool fieldInUse(int32_t f) {
    return gGLOB_IsFieldIndex(f) && f <= giNrOfFields && gaFields[size_t(f)].lFieldId > 0;
}
bool isVirtual(int32_t g) {
    return gGLOB_IsGroupIndex(g) && gaGroups[size_t(g)].bVirtualGroup;
}

// An order number's field; 0 when the field order has none or names no field record.
int32_t fieldOfOrder(int32_t omod) {
    const int32_t f = gCALV_vFieldIndexOfOmod(omod).value_or(0);
    return gGLOB_IsFieldIndex(f) ? f : 0;
}

}  // namespace

QString PtrLink::named() const {
    return (ofField ? QStringLiteral("qxlmd308 sequ ") : QStringLiteral("qxlmd315 grpi ")) +
           QString::number(number) + QLatin1Char(' ') + QLatin1String(column) + QStringLiteral(" = ") +
           QString::number(value);
}

int32_t DesignPlacement::following(int32_t n) const {
    if (first_[size_t(n)] != kNone) return first_[size_t(n)];
    for (; n != kNone; n = parent_[size_t(n)])
        if (next_[size_t(n)] != kNone) return next_[size_t(n)];
    return kNone;
}

PtrLink DesignPlacement::reachedBy(int32_t n) const {
    const int32_t from = reachedFrom_[size_t(n)];
    const uint8_t column = reachedColumn_[size_t(n)];
    if (from == kNone || column == kNoColumn) return {};
    const bool ofField = isFieldNode(from);
    const int32_t r = recordOf(from);
    int32_t value = 0;
    if (ofField) {
        const FieldDefinition& f = gaFields[size_t(r)];
        value = column == kChld ? f.lChildField : f.lNextField;
        return {true, r, kColumns[column], value};
    }
    const GroupDefinition& g = gaGroups[size_t(r)];
    value = column == kChld ? g.lChildGroup : column == kFld1 ? g.lFirstField : g.lNextGroup;
    return {false, g.Grpi, kColumns[column], value};
}

std::optional<int32_t> DesignPlacement::firstUnanchored() const {
    for (int32_t n = 1; n < nodeCount(); ++n)
        if ((flags_[size_t(n)] & kReached) && (!(flags_[size_t(n)] & kPlaced) || reattached(n)) &&
            reachedFrom_[size_t(n)] != kNone && (isFieldNode(n) || !gaGroups[size_t(n)].bVirtualGroup))
            return n;
    return std::nullopt;
}

// The walk: fills a DesignPlacement. Its state is its own, so that a walk (the design's or a
// paste's) starts from nothing.
class PlacementWalk {
  public:
    PlacementWalk() {
        DesignPlacement& p = p_;
        p.groups_ = int32_t(gaGroups.size());
        const size_t nodes = size_t(p.groups_) + size_t(std::max<int32_t>(giNrOfFields, 0)) + 1;
        for (std::vector<int32_t>* v : {&p.parent_, &p.first_, &p.last_, &p.next_, &p.prev_, &p.reachedFrom_})
            v->assign(nodes, DesignPlacement::kNone);
        p.reachedColumn_.assign(nodes, kNoColumn);
        p.flags_.assign(nodes, 0);
    }

    DesignPlacement design() {
        walkGroups(0, DesignPlacement::kNone, kNoColumn);
        reattachTheRest();
        findParentLoops();
        return std::move(p_);
    }

    DesignPlacement pastedGroups(int32_t g) {
        if (!groupInUse(g)) return std::move(p_);
        placeTop(g);
        p_.flags_[size_t(g)] |= DesignPlacement::kWalked;
        fillBelowGroup(g);
        const int32_t next = gaGroups[size_t(g)].lNextGroup - 1;
        if (next >= 1) walkGroups(next, g, kNext);
        return std::move(p_);
    }

    DesignPlacement followUps(int32_t f) {
        if (!fieldInUse(f)) return std::move(p_);
        const int32_t node = p_.fieldNode(f);
        placeTop(node);
        const int32_t child = fieldOfOrder(gaFields[size_t(f)].lChildField);
        if (gaFields[size_t(f)].lChildField >= 1 && child > 0) walkFields(child, node, kChld);
        return std::move(p_);
    }

  private:
    bool placed(int32_t n) const { return n >= 0 && (p_.flags_[size_t(n)] & DesignPlacement::kPlaced); }
    uint8_t& flags(int32_t n) { return p_.flags_[size_t(n)]; }

    void brokenAt(int32_t from, uint8_t column, int32_t value, const QString& why) {
        if (p_.brokenLink_) return;
        const PtrLink link = p_.isFieldNode(from)
                                 ? PtrLink{true, p_.recordOf(from), kColumns[column], value}
                                 : PtrLink{false, gaGroups[size_t(from)].Grpi, kColumns[column], value};
        p_.brokenLink_ = link.named() + QLatin1Char(' ') + why;
    }
    void loopAt(int32_t from, uint8_t column, int32_t value, const QString& target) {
        if (from == DesignPlacement::kNone) return;
        brokenAt(from, column, value, QStringLiteral("makes a loop back to ") + target);
    }

    void reach(int32_t n, int32_t from, uint8_t column) {
        if (p_.flags_[size_t(n)] & DesignPlacement::kReached) return;
        flags(n) |= DesignPlacement::kReached;
        p_.reachedFrom_[size_t(n)] = from;
        p_.reachedColumn_[size_t(n)] = column;
    }

    void link(int32_t n, int32_t parent, int32_t after) {
        p_.parent_[size_t(n)] = parent;
        const int32_t before =
            after == DesignPlacement::kNone ? DesignPlacement::kNone : p_.next_[size_t(after)];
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
    // Last under the parent, or right after a sibling.
    void placeUnder(int32_t n, int32_t parent) {
        link(n, parent, p_.last_[size_t(parent)]);
        flags(n) |= DesignPlacement::kPlaced;
    }
    void placeAfter(int32_t n, int32_t sibling) {
        const int32_t parent = p_.parent_[size_t(sibling)];
        if (parent == DesignPlacement::kNone) {
            placeTopAfter(n, sibling);
            return;
        }
        link(n, parent, sibling);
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

    bool isAncestor(int32_t ancestor, int32_t n) const {
        for (int32_t up = p_.parent_[size_t(n)]; up != DesignPlacement::kNone; up = p_.parent_[size_t(up)])
            if (up == ancestor) return true;
        return false;
    }

    // Where a group's links anchor it: after the node to follow (after), or last under a node (under);
    // false when that node has no place yet.
    bool groupAnchor(const GroupDefinition& group, int32_t& under, int32_t& after) const {
        under = after = DesignPlacement::kNone;
        if (group.lParentGroup == 1) {
            under = 0;
        } else if (group.lPreviousGroup == 0) {
            under = group.lParentGroup - 1;
        } else {
            const int32_t previous = group.lPreviousGroup - 1;
            if (groupInUse(previous) && !isVirtual(previous))
                after = previous;
            else if (gGLOB_IsGroupIndex(previous))
                under = gaGroups[size_t(previous)].lParentGroup - 1;
        }
        const int32_t at = after != DesignPlacement::kNone ? after : under;
        return gGLOB_IsGroupIndex(at) && placed(at);
    }

    // Walks along the next-group chain in a loop, so that a long chain costs no stack; a group
    // reached a second time ends the walk, so that cyclic links cannot run without end.
    void walkGroups(int32_t i, int32_t from, uint8_t column) {
        for (;;) {
            const int32_t value = from == DesignPlacement::kNone ? 0 : linkValue(from, column);
            if (i <= 0) {
                if (flags(0) & DesignPlacement::kWalked)
                    return loopAt(from, column, value, QStringLiteral("the form"));
                flags(0) |= DesignPlacement::kWalked;
                placeTop(0);
                i = 0;
            } else {
                if (!groupInUse(i)) return;
                const GroupDefinition& group = gaGroups[size_t(i)];
                if (flags(i) & (DesignPlacement::kPlaced | DesignPlacement::kWalked)) {
                    if (group.bVirtualGroup) p_.throughVirtual_ = true;
                    return loopAt(from, column, value, QStringLiteral("grpi %1").arg(group.Grpi));
                }
                reach(i, from, column);
                if (!group.bVirtualGroup) {
                    int32_t under = 0;
                    int32_t after = 0;
                    if (!groupAnchor(group, under, after)) return;
                    after != DesignPlacement::kNone ? placeAfter(i, after) : placeUnder(i, under);
                }
                flags(i) |= DesignPlacement::kWalked;
            }
            fillBelowGroup(i);
            const GroupDefinition& group = gaGroups[size_t(i)];
            if (group.lNextGroup < 1 || i == 0) return;
            from = i;
            column = kNext;
            i = group.lNextGroup - 1;
            if (i <= 0) return loopAt(from, column, group.lNextGroup, QStringLiteral("the form"));
        }
    }

    int32_t linkValue(int32_t from, uint8_t column) const {
        if (p_.isFieldNode(from)) {
            const FieldDefinition& f = gaFields[size_t(p_.recordOf(from))];
            return column == kChld ? f.lChildField : f.lNextField;
        }
        const GroupDefinition& g = gaGroups[size_t(from)];
        return column == kChld ? g.lChildGroup : column == kFld1 ? g.lFirstField : g.lNextGroup;
    }

    void fillBelowGroup(int32_t g) {
        const int32_t childGroup = gaGroups[size_t(g)].lChildGroup;
        if (childGroup >= 1) walkGroups(childGroup - 1, g, kChld);
        const int32_t firstField = gaGroups[size_t(g)].lFirstField;
        if (firstField >= 1)
            if (const int32_t first = fieldOfOrder(firstField)) walkFields(first, g, kFld1);
        placeSubGroups(g);
    }

    // The node a field's links anchor it under; kNone when it has no place yet.
    int32_t fieldAnchor(const FieldDefinition& field) const {
        if (field.lParentField != 0) {
            const int32_t parent = fieldOfOrder(field.lParentField);
            return parent > 0 && placed(p_.fieldNode(parent)) ? p_.fieldNode(parent) : DesignPlacement::kNone;
        }
        const int32_t owner = field.Grpi - 1;
        const bool beside = isVirtual(owner) && field.Grpi > 1;
        const int32_t g = beside ? gaGroups[size_t(owner)].lParentGroup - 1 : owner;
        return gGLOB_IsGroupIndex(g) && placed(g) ? g : DesignPlacement::kNone;
    }

    void walkFields(int32_t f, int32_t from, uint8_t column) {
        while (fieldInUse(f)) {
            const int32_t node = p_.fieldNode(f);
            if (placed(node))
                return loopAt(from, column, linkValue(from, column), QStringLiteral("sequ %1").arg(f));
            reach(node, from, column);
            const FieldDefinition& field = gaFields[size_t(f)];
            const int32_t anchor = fieldAnchor(field);
            if (anchor == DesignPlacement::kNone) return;
            placeUnder(node, anchor);
            if (field.lChildField >= 1)
                if (const int32_t child = fieldOfOrder(field.lChildField)) walkFields(child, node, kChld);
            const FieldDefinition& again = gaFields[size_t(f)];
            if (again.lNextField < 1) return;
            const int32_t next = fieldOfOrder(again.lNextField);
            if (next <= 0) return;
            if (gaFields[size_t(next)].Grpi != again.Grpi) {
                // A chain that runs into another group ends here; what it reached stands in its own.
                p_.cutChains_.push_back(f);
                return brokenAt(node, kNext, again.lNextField,
                                QStringLiteral("leads to sequ %1 of another group").arg(next));
            }
            from = node;
            column = kNext;
            f = next;
        }
    }

    // A group that stores both sub-groups and fields of its own: each sub-group goes among the fields
    // by the order number of its first real field. The count holds only sub-groups with a node; a
    // virtual one in the chain has none and does not use up the count. The steps bound a cyclic chain.
    void placeSubGroups(int32_t p) {
        if (!gGLOB_IsGroupIndex(p) || !placed(p)) return;
        const GroupDefinition& parent = gaGroups[size_t(p)];
        if (parent.lFirstField <= 0) return;
        int32_t n = 0;
        for (int32_t c = p_.first_[size_t(p)]; c != DesignPlacement::kNone; c = p_.next_[size_t(c)])
            if (!p_.isFieldNode(c)) ++n;
        int32_t c = parent.lChildGroup - 1;
        const int32_t steps = int32_t(gaGroups.size());
        for (int32_t k = 0, step = 0; k < n && step < steps && gGLOB_IsGroupIndex(c) && c > 0; ++step) {
            const GroupDefinition& child = gaGroups[size_t(c)];
            const int32_t nextChild = child.lNextGroup - 1;
            if (placed(c)) ++k;
            if (child.lFirstField > 0 && placed(c)) placeAmongFields(p, c);
            if (nextChild == c) return;
            c = nextChild;
        }
    }

    void placeAmongFields(int32_t p, int32_t c) {
        const int32_t e = gPTR_FirstRealField(c);
        const int32_t firstField = fieldOfOrder(gaGroups[size_t(p)].lFirstField);
        int32_t node = firstField > 0 && placed(p_.fieldNode(firstField)) ? p_.fieldNode(firstField)
                                                                          : DesignPlacement::kNone;
        int32_t target = DesignPlacement::kNone;
        for (bool first = true; node != DesignPlacement::kNone;
             node = p_.next_[size_t(node)], first = false) {
            int32_t value = 0;
            if (first)
                value = gPTR_FirstRealField(p);
            else if (p_.isFieldNode(node))
                value = gaFields[size_t(p_.recordOf(node))].nOmod;
            else
                value = gPTR_FirstRealField(node);
            if (value > e) {
                if (first) return;
                break;
            }
            target = node;
        }
        if (target == DesignPlacement::kNone || target == c || isAncestor(c, target) ||
            p_.parent_[size_t(target)] == DesignPlacement::kNone)
            return;
        unlink(c);
        link(c, p_.parent_[size_t(target)], target);
    }

    // Whatever no link placed goes last under the form: the groups, then the fields.
    void reattachTheRest() {
        if (!placed(0)) return;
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

    // A parent or previous-group link that leads round to its own record stops the walk before the
    // record, so the walk finds no loop there: those links are followed on their own. Each chain is
    // followed once, so that the check stays linear in the records. step gives the record a link
    // leads to (0 for none), named the record whose link closes a loop.
    template <class Step, class Named>
    void findChainLoop(int32_t count, Step step, Named named) {
        std::vector<uint8_t> state(size_t(std::max(count, 0)) + 1, 0);  // 1 on the chain followed now, 2 done
        std::vector<int32_t> chain;
        for (int32_t start = 1; start <= count && !p_.brokenLink_; ++start) {
            chain.clear();
            for (int32_t r = start; r > 0 && r <= count && state[size_t(r)] == 0;) {
                state[size_t(r)] = 1;
                chain.push_back(r);
                const int32_t to = step(r);
                if (to > 0 && to <= count && state[size_t(to)] == 1) {
                    named(r, to);
                    break;
                }
                r = to;
            }
            for (const int32_t r : chain) state[size_t(r)] = 2;
        }
    }

    void findGroupChainLoop(Column column, int16_t GroupDefinition::*member) {
        findChainLoop(
            p_.groups_ - 1,
            [member](int32_t g) { return groupInUse(g) ? gaGroups[size_t(g)].*member - 1 : 0; },
            [&](int32_t g, int32_t to) {
                loopAt(g, column, gaGroups[size_t(g)].*member,
                       QStringLiteral("grpi %1").arg(gaGroups[size_t(to)].Grpi));
            });
    }

    void findParentLoops() {
        findGroupChainLoop(kPare, &GroupDefinition::lParentGroup);
        findGroupChainLoop(kPrev, &GroupDefinition::lPreviousGroup);
        findChainLoop(
            giNrOfFields,
            [](int32_t f) {
                return fieldInUse(f) && gaFields[size_t(f)].lParentField != 0
                           ? fieldOfOrder(gaFields[size_t(f)].lParentField)
                           : 0;
            },
            [&](int32_t f, int32_t to) {
                brokenAt(p_.fieldNode(f), kPare, gaFields[size_t(f)].lParentField,
                         QStringLiteral("makes a loop back to sequ %1").arg(to));
            });
    }

    DesignPlacement p_;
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

int32_t gPTR_FirstRealField(int32_t g) {
    if (!gGLOB_IsGroupIndex(g)) return 0;
    int32_t o = gaGroups[size_t(g)].lFirstField;
    // Every field is visited at most once, so that a cyclic chain cannot loop.
    for (int32_t steps = 0; o != 0 && steps <= giNrOfFields; ++steps) {
        const int32_t f = fieldOfOrder(o);
        if (f <= 0) return o;
        const FieldDefinition& field = gaFields[size_t(f)];
        if (!field.sDomainCode.isEmpty() || field.iColumnId != 0 || field.lNextField == 0) return o;
        if (field.lChildField != 0) {
            const int32_t child = fieldOfOrder(field.lChildField);
            if (child > 0 && !gaFields[size_t(child)].sDomainCode.isEmpty()) return field.lChildField;
        }
        o = field.lNextField;
    }
    return o;
}
