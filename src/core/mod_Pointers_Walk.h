#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// Where the design tree puts each group and field, worked out from the records' links alone. The
// window's tree build carries the placement out node by node, and the design load compares it with
// each record's stored row: one walk for both, so that the load refuses or tells exactly what the
// window would move or rewrite.
//
// Each record's own row anchors it (gPTR_GroupAnchor, gPTR_FieldAnchor): a group stands after the
// group its previous-group link names, or, where it has none, first under the group its parent link
// names; a field stands under the field its parent link names, or, where it has none, in the group
// its group link names (for a virtual group: among the sub-groups of that group's parent). The links
// that lead down and along (a group's first child group and first field, a group's or field's next,
// a field's first follow-up) give the order, and the walk follows them from each placed record: a
// record stands where they lead only where its own anchor says so too. A link that leads to a record
// whose own row puts it elsewhere ends its chain there; the record is placed by its own anchor or not
// at all. So where a record stands follows from the links alone, never from the order of the walk.
// What no chain places is put last under the form.
//
// Nodes are numbered: the group of index g is node g (0 the form), the field of index f is node
// groupCount() + f. A virtual group has no node: its fields stand under its parent group.

// The link columns of the design's rows: a group's (qxlmd315) pare, prev, next, chld and fld1, a field's
// (qxlmd308) grpi, pare, next and chld.
enum class PtrColumn : uint8_t { None, Pare, Prev, Next, Chld, Fld1, Grpi };
// The column's name in its table; empty for None.
QLatin1String gPTR_ColumnName(PtrColumn column);

// A link as a box names it: its row, column and value.
struct PtrLink {
    bool ofField = false;  // qxlmd308 sequ, else qxlmd315 grpi
    int32_t number = 0;    // the row's group number or field id
    PtrColumn column = PtrColumn::None;
    int32_t value = 0;
    QString named() const;
};

// Where a record's own row puts it: the one anchor rule of the structure.
struct PtrAnchor {
    enum class Kind : uint8_t {
        None,        // the anchor link names no record in use
        AfterGroup,  // after the group of index `record` (a group's prev)
        FirstUnder,  // first under the group of index `record` (a group's pare where prev is 0)
        InGroup,     // in the group of index `record`, which may be virtual (a field's grpi)
        UnderField,  // under the field of index `record` (a field's pare)
    };
    Kind kind = Kind::None;
    int32_t record = -1;
    PtrLink link;  // the column that anchors the record, with its value as it stands
};
PtrAnchor gPTR_GroupAnchor(int32_t g);
PtrAnchor gPTR_FieldAnchor(int32_t f);
// The group whose node a field anchored in a group stands under: the group itself, or the parent of a
// virtual group; -1 for none.
int32_t gPTR_NodeGroupOfField(int32_t f);

// An order number's field; 0 when the field order has none or names no field record.
int32_t gPTR_FieldOfOrder(int32_t omod);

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
    // A virtual group whose run of fields the walk placed (it has no node of its own).
    bool walkedVirtual(int32_t g) const { return (flags_[size_t(g)] & kWalked) != 0 && !placed(g); }
    // Put last under the form because no chain gave it the place its own row gives it.
    bool reattached(int32_t n) const { return (flags_[size_t(n)] & kReattached) != 0; }
    // The node after n in display order (each node followed by its subtree), kNone after the last.
    int32_t following(int32_t n) const;

    // The link by which a chain placed a node; for a node no chain placed, the first link of a placed
    // record that leads to it (column None for none).
    PtrLink reachedBy(int32_t n) const;

  private:
    friend class PlacementWalk;
    friend class PlacementReport;
    enum : uint8_t { kPlaced = 1, kWalked = 2, kReattached = 4 };
    int32_t groups_ = 0;
    std::vector<int32_t> parent_, first_, last_, next_, prev_;
    std::vector<int32_t> reachedFrom_;  // the node whose link reached the node
    std::vector<PtrColumn> reachedColumn_;
    std::vector<uint8_t> flags_;
    int32_t firstTop_ = kNone;
    int32_t lastTop_ = kNone;
};

// The whole design from the form; what no chain places goes last under the form.
DesignPlacement gPTR_PlaceDesign();
// What a paste brings: the pasted group (placed by the caller) first at the top, the groups of its
// next chain after it, each with what stands below it.
DesignPlacement gPTR_PlacePastedGroups(int32_t g);
// The follow-ups below a pasted field (placed by the caller), at the top.
DesignPlacement gPTR_PlaceFollowUps(int32_t f);

// Why the placement of the whole design moves a record from where its own row puts it: the record's
// anchor link, against the link that leads to it or holds its place; none when every record stands
// where its row puts it.
std::optional<QString> gPTR_MovedRecord(const DesignPlacement& placement);

// Every link column and order number, of every row the design has stored, that the save writes
// otherwise than it stands, as the box names it ("qxlmd308 sequ 4 next = 10 becomes 0", "qxlmd301 sequ 1
// omod = 20 becomes 5"): the order numbers the save's renumbering hands out along the tree carried out
// from the placement, the links its rebuild writes with them, and the order number each field's form
// command takes from its field, against the stored copies. Rows the save adds or removes are named as
// such. The form commands are read by then.
QStringList gPTR_RewrittenLinks(const DesignPlacement& placement);

// The order number of a group's first field that carries a domain or a column: where a sub-group
// stands among the fields of a group that stores both.
int32_t gPTR_FirstRealField(int32_t g);
