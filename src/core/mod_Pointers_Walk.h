#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Where the design tree puts each group and field, worked out from the records' links alone. The
// window's tree build carries the placement out node by node, and the design load compares it with
// each record's stored row: one walk for both, so that the load refuses or tells exactly what the
// window would move or rewrite.
//
// The walk reaches records through the links that lead down and along (a group's first child group,
// first field and next group, a field's first follow-up and next field) and puts each one where its
// own links anchor it: a group after the group its previous-group link names (after the fields of a
// virtual one), or first under its parent when it has none; a field under its parent field, or under
// its group (the parent of a virtual group). A record whose anchor has no place yet is left for a
// later link to reach; what no link places is put last under the form.
//
// Nodes are numbered: the group of index g is node g (0 the form), the field of index f is node
// groupCount() + f. A virtual group has no node: its fields stand under its parent group.

// A link as a box names it: its row, column and value.
struct PtrLink {
    bool ofField = false;  // qxlmd308 sequ, else qxlmd315 grpi
    int32_t number = 0;    // the row's group number or field id
    const char* column = nullptr;
    int32_t value = 0;
    QString named() const;
};

class DesignPlacement {
  public:
    static constexpr int32_t kNone = -1;

    int32_t groupCount() const { return groups_; }
    int32_t nodeCount() const { return int32_t(parent_.size()); }
    int32_t fieldNode(int32_t f) const { return groups_ + f; }
    bool isFieldNode(int32_t n) const { return n >= groups_; }
    // The group or field index of a node.
    int32_t recordOf(int32_t n) const { return isFieldNode(n) ? n - groups_ : n; }

    // The tree: kNone where there is none. The nodes without a parent (the form, or what a paste
    // places) are chained by next and previous as well, from firstTop().
    int32_t parent(int32_t n) const { return parent_[size_t(n)]; }
    int32_t firstChild(int32_t n) const { return first_[size_t(n)]; }
    int32_t lastChild(int32_t n) const { return last_[size_t(n)]; }
    int32_t next(int32_t n) const { return next_[size_t(n)]; }
    int32_t previous(int32_t n) const { return prev_[size_t(n)]; }
    int32_t firstTop() const { return firstTop_; }
    bool placed(int32_t n) const { return (flags_[size_t(n)] & kPlaced) != 0; }
    // Put last under the form because no link gave it a place.
    bool reattached(int32_t n) const { return (flags_[size_t(n)] & kReattached) != 0; }
    // The node after n in display order (each node followed by its subtree), kNone after the last.
    int32_t following(int32_t n) const;

    // The link by which the walk reached a node (column empty for none).
    PtrLink reachedBy(int32_t n) const;

    // The first link that leads back to a record the walk has reached before, or that runs a group's
    // chain of fields into another group; such a link the tree build cannot follow.
    const std::optional<QString>& brokenLink() const { return brokenLink_; }
    // The broken link runs through a virtual group: nothing in the tree shows where it closes.
    bool loopThroughVirtual() const { return throughVirtual_; }
    // A record that a link reached but whose own links anchor it where the walk never came, with the
    // link that reached it: its own anchor link does not agree with it.
    std::optional<int32_t> firstUnanchored() const;
    // The fields whose next link runs into another group: the tree ends their chain there.
    const std::vector<int32_t>& cutChains() const { return cutChains_; }

  private:
    friend class PlacementWalk;
    enum : uint8_t { kPlaced = 1, kReached = 2, kWalked = 4, kReattached = 8 };
    int32_t groups_ = 0;
    std::vector<int32_t> parent_, first_, last_, next_, prev_;
    std::vector<int32_t> reachedFrom_;  // the node whose link reached the node
    std::vector<uint8_t> reachedColumn_;
    std::vector<uint8_t> flags_;
    int32_t firstTop_ = kNone;
    int32_t lastTop_ = kNone;
    std::optional<QString> brokenLink_;
    bool throughVirtual_ = false;
    std::vector<int32_t> cutChains_;
};

// The whole design from the form, with the links that loop back named (a parent or previous-group
// link that leads round to its own record as well); what no link places goes last under the form.
DesignPlacement gPTR_PlaceDesign();
// What a paste brings: the pasted group (placed by the caller) first at the top, the groups of its
// next chain after it, each with what stands below it.
DesignPlacement gPTR_PlacePastedGroups(int32_t g);
// The follow-ups below a pasted field (placed by the caller), at the top.
DesignPlacement gPTR_PlaceFollowUps(int32_t f);

// The order number of a group's first field that carries a domain or a column: where a sub-group
// stands among the fields of a group that stores both.
int32_t gPTR_FirstRealField(int32_t g);
