#include "core/mod_Pointers.h"

#include "core/mod_Pointers_Walk.h"

#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"

#include <QHash>
#include <algorithm>
#include <utility>
#include <vector>

bool gbPreviewRunning = false;
bool gbReloadFormCommands = false;

namespace {

const QString kAppTitle = QStringLiteral("Calvoro");
const QString kGroupKind = QStringLiteral("group");
constexpr int32_t kCheckBox = 1;
constexpr int32_t kOptionSet = 3;

void showBox(const QString& text, int style = platform::BoxStyle::OkOnly) {
    platform::dialogs().messageBox(text, style, kAppTitle);
}

int32_t indexOf(const DesignTree& tree, DesignNode node) {
    return gCALV_lIndexOfKey(tree.key(node));
}

// Records are reached by index every time: creating a virtual group can grow gaGroups and move it.
GroupDefinition& group(int32_t index) {
    return gaGroups[size_t(index)];
}
FieldDefinition& field(int32_t index) {
    return gaFields[size_t(index)];
}

// For the checks: a link that leads nowhere reads a record with no links, as element 0 does.
const FieldDefinition& fieldOrNone(int32_t index) {
    static const FieldDefinition none = [] {
        FieldDefinition f;
        f.lFieldId = -1;
        return f;
    }();
    const FieldDefinition* f = fieldAt(index);
    return f ? *f : none;
}

void loadFormCommandsWhenPending() {
    if (!gbReloadFormCommands) return;
    gPTR_Bindings().loadSpecificCommands();
    platform::dialogs().setMousePointer(platform::PointerDefault);
}

// Every field gets a new number in tree order: 10, 20, 30 and so on.
void renumberEverything() {
    loadFormCommandsWhenPending();
    for (int32_t i = 1; i <= giNrOfFields; ++i)
        if (FieldDefinition* f = fieldAt(i)) f->nOmod = 0;
    gPTR_RebuildPointers();
}

// ---- Linking ---------------------------------------------------------------------------------------
// One linker writes the links from a tree's shape: the save's rebuild from the design tree into the
// records, and the load's reckoning of what that rebuild will write from the placement the load
// compares, into copies. So what the load tells the save rewrites is what the save writes.

template <class Record>
bool isCheckBoxOrOptionSet(const Record& f) {
    return f.lControl == kCheckBox || f.lControl == kOptionSet;
}

// The design tree as the linker reads it.
class TreeShape {
  public:
    using Node = DesignNode;
    explicit TreeShape(const DesignTree& tree) : tree_(tree) {}
    static bool exists(Node n) { return bool(n); }
    int childCount(Node n) const { return tree_.childCount(n); }
    Node firstChild(Node n) const { return tree_.firstChild(n); }
    Node next(Node n) const { return tree_.next(n); }
    Node previous(Node n) const { return tree_.previous(n); }
    // The record of a group or field node; -1 for a node of the other kind.
    int32_t groupOf(Node n) const {
        const QString key = tree_.key(n);
        return gCALV_bIsGroupKey(key) ? gCALV_lIndexOfKey(key) : -1;
    }
    int32_t fieldOf(Node n) const {
        const QString key = tree_.key(n);
        return gCALV_bIsFieldKey(key) ? gCALV_lIndexOfKey(key) : -1;
    }
    // The tree operations keep the count of a group's sub-group nodes in its record.
    static int subGroups(Node, int32_t g) { return group(g).iNrOfSubGroups; }

  private:
    const DesignTree& tree_;
};

// The records themselves, for the rebuild.
class LiveRecords {
  public:
    static GroupDefinition& group(int32_t index) { return ::group(index); }
    static FieldDefinition& field(int32_t index) { return ::field(index); }
    static bool hasGroup(int32_t index) { return groupAt(index) != nullptr; }
    static bool hasField(int32_t index) { return fieldAt(index) != nullptr; }
    static GroupDefinition* groupOfNumber(int32_t grpi) { return ::groupOfNumber(grpi); }
    static int32_t newGroup() {
        QString key;
        return gCALV_lNewRecord(kGroupKind, key);
    }
    static void noGroupLeft(int32_t grpi) {
        gGLOB_WriteLog(QStringLiteral("No group slot left for the fields of group %1").arg(grpi));
    }
    static void internalError() { showBox(QStringLiteral("Internal Error")); }
};

template <class Shape, class Records>
void linkFollowUps(const Shape& shape, Records& records, typename Shape::Node node, int32_t f);

template <class Shape, class Records>
class GroupLinker {
  public:
    using Node = typename Shape::Node;
    GroupLinker(const Shape& shape, Records& records, Node node, int32_t g, int16_t level)
        : shape_(shape), records_(records), node_(node), g_(g), level_(level) {}

    void linkChildren() {
        const int children = shape_.childCount(node_);
        const int subGroups = shape_.subGroups(node_, g_);
        mixed_ = 0 < subGroups && subGroups < children;
        Node child = shape_.firstChild(node_);
        for (int n = 0; n < children && Shape::exists(child); ++n, child = shape_.next(child)) {
            const int32_t g = shape_.groupOf(child);
            const int32_t f = shape_.fieldOf(child);
            if (g >= 1 && records_.hasGroup(g))
                linkGroup(child, g);
            else if (f >= 1 && records_.hasField(f))
                linkField(child, f, n == 0);
        }
    }

  private:
    auto& group(int32_t index) { return records_.group(index); }
    auto& field(int32_t index) { return records_.field(index); }

    void chain(int32_t c) {
        auto& child = group(c);
        if (chainLast_ != 0) {
            child.lPreviousGroup = group(chainLast_).Grpi;
            group(chainLast_).lNextGroup = child.Grpi;
        } else {
            child.lPreviousGroup = 0;
            group(g_).lChildGroup = child.Grpi;
        }
        chainLast_ = c;
    }

    void linkGroup(Node node, int32_t c) {
        auto& child = group(c);
        child.lChildGroup = child.lFirstField = 0;
        child.lParentGroup = group(g_).Grpi;
        child.lNextGroup = 0;
        child.lGroupLevel = level_;
        chain(c);
        if (shape_.childCount(node) > 0)
            GroupLinker(shape_, records_, node, c, static_cast<int16_t>(level_ + 1)).linkChildren();
    }

    void linkField(Node node, int32_t c, bool first) {
        auto& f = field(c);
        f.Grpi = group(g_).Grpi;
        f.lNextField = f.lChildField = f.lParentField = 0;
        f.bFollowUp = false;  // a field directly under a group follows no other field
        if (mixed_)
            linkFieldBesideGroups(node, c, first);
        else if (first)
            group(g_).lFirstField = f.nOmod;
        else
            linkFieldAfterSibling(node, c);
        if (shape_.childCount(node) > 0) linkFollowUps(shape_, records_, node, c);
    }

    void linkFieldBesideGroups(Node node, int32_t c, bool first) {
        const Node previous = first ? node : shape_.previous(node);
        const int32_t p = shape_.fieldOf(previous);
        if (first || p < 1 || !records_.hasField(p)) {
            beginVirtualGroup(c);
            return;
        }
        auto& f = field(c);
        auto& prev = field(p);
        f.Grpi = prev.Grpi;
        prev.lNextField = f.nOmod;
        if (!isCheckBoxOrOptionSet(f))
            if (auto* run = records_.groupOfNumber(prev.Grpi)) run->bCheckBoxesOnly = false;
    }

    void beginVirtualGroup(int32_t c) {
        const int32_t v = records_.newGroup();
        if (v < 1) {
            records_.noGroupLeft(group(g_).Grpi);
            return;
        }
        auto& run = group(v);
        const auto& g = group(g_);
        run.lNextGroup = 0;
        run.bVirtualGroup = true;
        run.bRepeatingGroup = false;
        run.bShowGroupBox = false;
        run.sLabelCode.clear();
        run.iGroupWidth = 1;
        run.lParentGroup = g.Grpi;
        if (level_ == 1 || g.lAlignmentGroupId < 0)
            run.lAlignmentGroupId = static_cast<int16_t>(-v);
        else if (g.lAlignmentGroupId >= 1)
            run.lAlignmentGroupId = static_cast<int16_t>(v);
        else
            run.lAlignmentGroupId = 0;
        run.lGroupLevel = level_;
        chain(v);
        auto& f = field(c);
        run.lFirstField = f.nOmod;
        f.Grpi = run.Grpi;
        run.bCheckBoxesOnly = isCheckBoxOrOptionSet(f);
    }

    void linkFieldAfterSibling(Node node, int32_t c) {
        const Node previous = shape_.previous(node);
        const int32_t p = shape_.fieldOf(previous);
        if (p < 1 || !records_.hasField(p)) {
            records_.internalError();
            return;
        }
        field(c).Grpi = field(p).Grpi;
        field(p).lNextField = field(c).nOmod;
    }

    const Shape& shape_;
    Records& records_;
    const Node node_;
    const int32_t g_;
    const int16_t level_;
    bool mixed_ = false;
    int32_t chainLast_ = 0;  // the last group, real or virtual, chained under the node so far
};

template <class Shape, class Records>
void linkFollowUps(const Shape& shape, Records& records, typename Shape::Node node, int32_t f) {
    const int children = shape.childCount(node);
    auto child = shape.firstChild(node);
    int32_t previous = 0;
    for (int n = 0; n < children && Shape::exists(child); ++n, child = shape.next(child)) {
        const int32_t c = shape.fieldOf(child);
        if (c < 1 || !records.hasField(c)) continue;
        auto& follow = records.field(c);
        follow.lParentField = records.field(f).nOmod;
        follow.lNextField = follow.lChildField = 0;
        follow.bFollowUp = follow.lParentField != 0;
        if (previous == 0)
            records.field(f).lChildField = follow.nOmod;
        else
            records.field(previous).lNextField = follow.nOmod;
        follow.Grpi = records.field(f).Grpi;
        previous = c;
        if (shape.childCount(child) > 0) linkFollowUps(shape, records, child, c);
    }
}

template <class Shape, class Records>
void prepareRoot(const Shape& shape, Records& records, typename Shape::Node node, int32_t g) {
    auto& root = records.group(g);
    const int subGroups = shape.subGroups(node, g);
    root.sLabelCode.clear();
    root.bShowGroupBox = false;
    root.lParentGroup = root.lPreviousGroup = root.lNextGroup = 0;
    if (subGroups == 0) {
        if (root.lChildGroup > 0) root.bChanged = true;
        root.lChildGroup = 0;
    } else if (subGroups > 0) {
        if (root.lFirstField > 0) root.bChanged = true;
        root.lFirstField = 0;
    }
    if (shape.childCount(node) == 0) root.lFirstField = root.lChildGroup = 0;
    root.lAlignmentGroupId = static_cast<int16_t>(-g);
    root.bVirtualGroup = true;
}

// Every link from the root's node down; the virtual groups are released first, and made anew as the
// runs of fields beside sub-groups come.
template <class Shape, class Records>
void linkFromRoot(const Shape& shape, Records& records, typename Shape::Node root, int32_t g) {
    if (!records.hasGroup(g)) return;
    prepareRoot(shape, records, root, g);
    GroupLinker<Shape, Records>(shape, records, root, g, 1).linkChildren();
}

// ---- Checking ----------------------------------------------------------------------------------------

QString notSetCorrect(const QString& what, const QString& name) {
    return what + QStringLiteral("  ") + name + QStringLiteral(" not set correct!");
}

QString groupNumberText(int32_t index, int32_t fallback) {
    const GroupDefinition* g = groupAt(index);
    return QString::number(g ? g->Grpi : fallback);
}

// ---- Change logging ----------------------------------------------------------------------------------

struct Difference {
    const char* label;
    QString stored;
    QString current;
};

// A member against its stored copy, both as the change log writes them.
template <class Record>
Difference difference(const RecordMember<Record>& member, const Record& record) {
    return Difference{member.stored.label, gCALV_MemberText(*gCALV_StoredCopy(member), record),
                      gCALV_MemberText(member, record)};
}

void logChange(const QString& record, const Difference& d) {
    gGLOB_WriteLog(record + QStringLiteral(" : ") + QLatin1String(d.label) +
                   QStringLiteral(" changed from ") + d.stored + QStringLiteral(" to ") + d.current);
    gbModified = true;
}

// When most fields changed anyway, every number is handed out afresh and all is stored.
bool mostFieldsChanged() {
    int32_t used = 0;
    int32_t changed = 0;
    for (int32_t i = 1; i <= giNrOfFields; ++i) {
        const FieldDefinition* f = fieldAt(i);
        if (!f || f->lFieldId <= 0) continue;
        ++used;
        if (f->bChanged301 || f->bChanged308) ++changed;
    }
    return gCALV_bMostFieldsChanged(changed, used);
}

void markEverythingForTheStore() {
    for (int32_t i = 1; i <= giNrOfFields; ++i) {
        FieldDefinition* f = fieldAt(i);
        if (f && f->lFieldId > 0) f->bChanged301 = f->bChanged308 = f->bChanged = true;
    }
    for (GroupDefinition& g : gaGroups)
        if (g.Grpi > 0 && g.lFirstField > 0) g.bChanged = true;
}

QString commandKind(const SpecificCommandDefinition& c) {
    return c.nCommandType < gaCommandTypes.size() ? gaCommandTypes[c.nCommandType].sName : QString();
}

// A command whose group or field is gone, or that names none the arrays hold, stays as a command of
// the session.
bool isOrphan(SpecificCommandDefinition& c) {
    const QString kind = commandKind(c);
    if (kind == QLatin1String("group")) {
        const GroupDefinition* g = groupAt(qint64(c.lLinkId) - 1);
        return !g || g->Grpi == -1;
    }
    if (kind != QLatin1String("field")) return false;
    FieldDefinition* f = fieldAt(c.lFieldId);
    if (!f) return true;
    // The link is taken from the field every time, never only when its number differs from the stored
    // one: a number handed out since the last store and taken back would otherwise leave the command
    // linked to whatever field holds that number now. A command read without a field (0) keeps its link.
    if (c.lFieldId >= 1) c.lLinkId = f->nOmod;
    if (f->lFieldId != -1) return false;
    if (c.lFieldId >= 1) f->bChanged = f->bChanged308 = true;  // so that the store removes the field
    gbModified = true;
    return true;
}

void makeSessionCommand(SpecificCommandDefinition& c) {
    const int32_t session = gCALV_lCodeOfName(gaCommandTypes, QStringLiteral("session"));
    c.Grpi = 0;
    c.lFieldId = 0;
    c.bChanged = true;
    c.lLinkId = 0;
    c.nCommandType = std::in_range<uint8_t>(session) ? static_cast<uint8_t>(session) : 0;
    gbModified = true;
}

}  // namespace

PointerBindings& gPTR_Bindings() {
    static PointerBindings bindings;
    return bindings;
}

DesignTree& gDesignTree() {
    static DesignTree unbound;
    DesignTree* bound = gPTR_Bindings().designTree;
    return bound ? *bound : unbound;
}

void gPTR_ResetState() {
    gbPreviewRunning = false;
    gbReloadFormCommands = false;
    gPTR_Bindings() = PointerBindings{};
    gDesignTree().clear();
}

// ---- Rebuild -------------------------------------------------------------------------------------------

void gPTR_RebuildPointers() {
    for (int32_t i = 1; i < int32_t(gaGroups.size()); ++i)
        if (group(i).Grpi != -1 && group(i).bVirtualGroup) gCALV_ReleaseRecord(kGroupKind, i);
    loadFormCommandsWhenPending();
    const DesignTree& tree = gDesignTree();
    mRenumberFieldOrder(tree);
    const DesignNode root = tree.find(QStringLiteral("g_0"));
    if (!root || gaGroups.empty()) return;
    int16_t level = 0;
    mLinkGroupNode(tree, root, level);
    // Fields left without a number cannot be linked; the update refuses the save once, rather than
    // a box for every link here.
    if (!gbOmodsOverflow) mCheckNode(tree, tree.root(root));
}

void mLinkGroupNode(const DesignTree& tree, DesignNode node, int16_t& level) {
    const int32_t g = indexOf(tree, node);
    if (!groupAt(g)) return;
    const TreeShape shape(tree);
    LiveRecords records;
    if (level == 0) {
        linkFromRoot(shape, records, node, g);
        level = 1;
        return;
    }
    GroupLinker<TreeShape, LiveRecords>(shape, records, node, g, level).linkChildren();
}

void mLinkFieldChildren(const DesignTree& tree, DesignNode node) {
    const int32_t f = indexOf(tree, node);
    if (f < 1 || !fieldAt(f)) return;
    LiveRecords records;
    linkFollowUps(TreeShape(tree), records, node, f);
}

// ---- What the rebuild will rewrite ---------------------------------------------------------------

namespace {

// The placement as the linker reads it: the tree the window carries it out into. A field named
// actual.occ has no node there, as the window removes it with what stands below it.
class PlacementShape {
  public:
    using Node = int32_t;
    explicit PlacementShape(const DesignPlacement& p) : p_(p) {}
    static bool exists(Node n) { return n != DesignPlacement::kNone; }
    int childCount(Node n) const {
        int count = 0;
        for (Node c = firstChild(n); exists(c); c = next(c)) ++count;
        return count;
    }
    Node firstChild(Node n) const { return kept(p_.firstChild(n), &DesignPlacement::next); }
    Node next(Node n) const { return exists(n) ? kept(p_.next(n), &DesignPlacement::next) : n; }
    Node previous(Node n) const { return exists(n) ? kept(p_.previous(n), &DesignPlacement::previous) : n; }
    int32_t groupOf(Node n) const { return exists(n) && !p_.isFieldNode(n) ? n : -1; }
    int32_t fieldOf(Node n) const { return exists(n) && p_.isFieldNode(n) ? p_.recordOf(n) : -1; }
    // The window counts the sub-group nodes as it adds them.
    int subGroups(Node n, int32_t) const {
        int count = 0;
        for (Node c = firstChild(n); exists(c); c = next(c))
            if (!p_.isFieldNode(c)) ++count;
        return count;
    }

  private:
    Node kept(Node n, int32_t (DesignPlacement::*step)(int32_t) const) const {
        while (exists(n) && p_.isFieldNode(n) &&
               gaFields[size_t(p_.recordOf(n))].sFieldName == QLatin1String("actual.occ"))
            n = (p_.*step)(n);
        return n;
    }
    const DesignPlacement& p_;
};

// What the linker writes of a field.
struct FieldLinks {
    int16_t Grpi = 0;
    int16_t lParentField = 0;
    int16_t lNextField = 0;
    int16_t lChildField = 0;
    int16_t nOmod = 0;
    bool bFollowUp = false;
    int32_t lControl = 0;
};

// Copies of the records for the linker to write into, the virtual groups released as the rebuild
// releases them: a new virtual group takes the lowest free slot, as the records' own do.
class ReckonedRecords {
  public:
    ReckonedRecords() : groups_(gaGroups), fields_(gaFields.size()) {
        for (size_t i = 0; i < gaFields.size(); ++i) {
            const FieldDefinition& f = gaFields[i];
            fields_[i] = {f.Grpi,  f.lParentField, f.lNextField, f.lChildField,
                          f.nOmod, f.bFollowUp,    f.lControl};
        }
        for (size_t i = 1; i < groups_.size(); ++i) {
            if (groups_[i].Grpi != -1 && groups_[i].bVirtualGroup) groups_[i].Grpi = -1;
            if (groups_[i].Grpi == -1) free_.push_back(int32_t(i));
        }
    }
    GroupDefinition& group(int32_t index) { return groups_[size_t(index)]; }
    FieldLinks& field(int32_t index) { return fields_[size_t(index)]; }
    bool hasGroup(int32_t index) const { return index >= 0 && size_t(index) < groups_.size(); }
    bool hasField(int32_t index) const { return index >= 0 && size_t(index) < fields_.size(); }
    GroupDefinition* groupOfNumber(int32_t grpi) {
        return hasGroup(grpi - 1) ? &groups_[size_t(grpi - 1)] : nullptr;
    }
    int32_t newGroup() {
        int32_t index = -1;
        if (nextFree_ < free_.size()) {
            index = free_[nextFree_++];
        } else if (groups_.size() < size_t(kMaxGroupSlots)) {
            index = int32_t(groups_.size());
            groups_.emplace_back();
        } else {
            return -1;
        }
        groups_[size_t(index)] = GroupDefinition{};
        groups_[size_t(index)].Grpi = static_cast<int16_t>(index + 1);
        return index;
    }
    static void noGroupLeft(int32_t) {}
    static void internalError() {}
    size_t groupSlots() const { return groups_.size(); }

  private:
    std::vector<GroupDefinition> groups_;
    std::vector<FieldLinks> fields_;
    std::vector<int32_t> free_;
    size_t nextFree_ = 0;
};

// The fields of the placement's tree in tree order, as the save's renumbering lists them.
void listFields(const PlacementShape& shape, int32_t node, std::vector<int32_t>& fields) {
    for (int32_t c = shape.firstChild(node); PlacementShape::exists(c); c = shape.next(c)) {
        const int32_t f = shape.fieldOf(c);
        if (f >= 1 && gaFields[size_t(f)].lFieldId > 0) fields.push_back(f);
        listFields(shape, c, fields);
    }
}

// What the save writes of the structure: the order numbers it hands out, and every link the rebuild
// writes from the tree with them.
class Reckoning {
  public:
    explicit Reckoning(const DesignPlacement& placement) : shape_(placement) {
        listFields(shape_, 0, fields_);
        std::vector<int32_t> own(1, 0);
        for (const int32_t f : fields_) own.push_back(gaFields[size_t(f)].nOmod);
        const FieldNumbering numbering = gCALV_NumberFields(own);
        link(numbering.numbers);
        // A number past 32000 asks the save to hand out every number afresh; so does a design whose
        // fields the save rewrites mostly anyway.
        if (numbering.renumberPending || gCALV_bMostFieldsChanged(rewrittenFields(), int32_t(fields_.size())))
            link(gCALV_NumberFields(std::vector<int32_t>(own.size(), 0)).numbers);
    }
    ReckonedRecords& records() { return records_; }
    const std::vector<int32_t>& fields() const { return fields_; }
    // The field that a written order number names; 0 for none.
    int32_t fieldOfNumber(int32_t omod) const {
        // The numbers ascend in tree order.
        const auto at = std::lower_bound(numbers_.begin() + 1, numbers_.end(), omod);
        return omod > 0 && at != numbers_.end() && *at == omod ? fields_[size_t(at - numbers_.begin() - 1)]
                                                               : 0;
    }

  private:
    void link(std::vector<int32_t> numbers) {
        records_ = ReckonedRecords();
        numbers_ = std::move(numbers);
        for (size_t i = 0; i < fields_.size(); ++i)
            records_.field(fields_[i]).nOmod = static_cast<int16_t>(numbers_[i + 1]);
        linkFromRoot(shape_, records_, 0, 0);
    }
    // The fields whose stored order number or links the save changes, as its change log counts them.
    int32_t rewrittenFields() {
        int32_t count = 0;
        for (const int32_t f : fields_) {
            const FieldDefinition& stored = gaFields[size_t(f)];
            const FieldLinks& written = records_.field(f);
            count += stored.iStoredOmod != written.nOmod || stored.iStoredGrpi != written.Grpi ||
                     stored.iStoredParentField != written.lParentField ||
                     stored.iStoredNextField != written.lNextField ||
                     stored.iStoredChildField != written.lChildField ||
                     stored.bStoredFollowUp != written.bFollowUp;
        }
        return count;
    }

    const PlacementShape shape_;
    std::vector<int32_t> fields_;
    std::vector<int32_t> numbers_;
    ReckonedRecords records_;
};

class Rewrites {
  public:
    void link(bool ofField, int32_t number, PtrColumn column, int32_t stored, int32_t written) {
        if (stored != written) becomes(PtrLink{ofField, number, column, stored}.named(), written);
    }
    // A column of a row that holds an order number without being a link of the structure.
    void number(const QString& row, const char* column, int32_t stored, int32_t written) {
        if (stored != written)
            becomes(row + QLatin1Char(' ') + QLatin1String(column) + QStringLiteral(" = ") +
                        QString::number(stored),
                    written);
    }
    void add(const QString& line) { list_ << line; }
    QStringList take() { return std::move(list_); }

  private:
    void becomes(const QString& what, int32_t written) {
        list_ << what + QStringLiteral(" becomes ") + QString::number(written);
    }
    QStringList list_;
};

}  // namespace

QStringList gPTR_RewrittenLinks(const DesignPlacement& placement) {
    if (placement.firstTop() != 0) return {};
    Reckoning reckoning(placement);
    ReckonedRecords& records = reckoning.records();
    const int32_t slotCount = int32_t(std::max(gaGroups.size(), records.groupSlots()));
    const auto storedRow = [&](int32_t i) {
        return i < int32_t(gaGroups.size()) && gaGroups[size_t(i)].bInDatabase &&
               gaGroups[size_t(i)].Grpi > 0;
    };
    const auto writtenRow = [&](int32_t i) {
        return i < int32_t(records.groupSlots()) && records.group(i).Grpi > 0;
    };
    const auto storedVirtual = [&](int32_t i) {
        return i > 0 && storedRow(i) && gaGroups[size_t(i)].bVirtualGroup;
    };
    const auto writtenVirtual = [&](int32_t i) {
        return i > 0 && writtenRow(i) && records.group(i).bVirtualGroup;
    };
    // The save hands out the numbers of the virtual groups afresh, as it hands out order numbers: a
    // virtual group it writes is the stored one that its run's first field stands in, else the stored
    // one of its number. A real group keeps its number.
    std::vector<int32_t> storedOf(size_t(slotCount), -1);
    std::vector<int32_t> writtenOf(size_t(slotCount), -1);
    const auto pair = [&](int32_t written, int32_t stored) {
        storedOf[size_t(written)] = stored;
        writtenOf[size_t(stored)] = written;
    };
    for (int32_t i = 1; i < slotCount; ++i) {
        if (!writtenVirtual(i)) continue;
        const int32_t first = reckoning.fieldOfNumber(records.group(i).lFirstField);
        const int32_t s = first > 0 ? gaFields[size_t(first)].iStoredGrpi - 1 : -1;
        if (s >= 0 && s < slotCount && storedVirtual(s) && writtenOf[size_t(s)] < 0) pair(i, s);
    }
    for (int32_t i = 0; i < slotCount; ++i) {
        if (!writtenRow(i) || storedOf[size_t(i)] >= 0 || !storedRow(i) || writtenOf[size_t(i)] >= 0)
            continue;
        if (writtenVirtual(i) == storedVirtual(i)) pair(i, i);
    }
    const auto asStored = [&](int32_t grpi) {
        const int32_t w = grpi - 1;
        return w >= 0 && w < slotCount && storedOf[size_t(w)] >= 0 ? storedOf[size_t(w)] + 1 : grpi;
    };
    using enum PtrColumn;
    Rewrites rewrites;
    for (int32_t s = 0; s < slotCount; ++s) {
        if (!storedRow(s)) continue;
        const int32_t grpi = s + 1;
        const int32_t w = writtenOf[size_t(s)];
        if (w < 0) {
            rewrites.add(QStringLiteral("qxlmd315 grpi %1 is removed").arg(grpi));
            continue;
        }
        const GroupDefinition& stored = gaGroups[size_t(s)];
        const GroupDefinition& written = records.group(w);
        rewrites.link(false, grpi, Pare, stored.iStoredParentGroup, asStored(written.lParentGroup));
        rewrites.link(false, grpi, Prev, stored.iStoredPreviousGroup, asStored(written.lPreviousGroup));
        rewrites.link(false, grpi, Next, stored.iStoredNextGroup, asStored(written.lNextGroup));
        rewrites.link(false, grpi, Chld, stored.iStoredChildGroup, asStored(written.lChildGroup));
        rewrites.link(false, grpi, Fld1, stored.iStoredFirstField, written.lFirstField);
    }
    for (int32_t w = 1; w < slotCount; ++w) {
        if (!writtenVirtual(w) || storedOf[size_t(w)] >= 0) continue;
        const GroupDefinition& written = records.group(w);
        rewrites.add(
            QStringLiteral("qxlmd315 grpi %1 is added: pare = %2, prev = %3, next = %4, chld = %5, fld1 = %6")
                .arg(w + 1)
                .arg(asStored(written.lParentGroup))
                .arg(asStored(written.lPreviousGroup))
                .arg(asStored(written.lNextGroup))
                .arg(asStored(written.lChildGroup))
                .arg(written.lFirstField));
    }
    // Only the fields of the tree: the window removes a field named actual.occ, with what stands below it.
    std::vector<uint8_t> inTree(gaFields.size(), 0);
    for (const int32_t f : reckoning.fields()) inTree[size_t(f)] = 1;
    for (int32_t f = 1; f <= giNrOfFields && f < int32_t(gaFields.size()); ++f) {
        const FieldDefinition& stored = gaFields[size_t(f)];
        if (!inTree[size_t(f)] || !stored.bInDatabase) continue;
        const FieldLinks& written = records.field(f);
        rewrites.number(QStringLiteral("qxlmd301 sequ %1").arg(f), "omod", stored.iStoredOmod, written.nOmod);
        rewrites.link(true, f, Grpi, stored.iStoredGrpi, asStored(written.Grpi));
        rewrites.link(true, f, Pare, stored.iStoredParentField, written.lParentField);
        rewrites.link(true, f, Next, stored.iStoredNextField, written.lNextField);
        rewrites.link(true, f, Chld, stored.iStoredChildField, written.lChildField);
    }
    // A field's form command names the field by its order number.
    for (size_t i = 1; i < gaSpecificCommands.size(); ++i) {
        const SpecificCommandDefinition& c = gaSpecificCommands[i];
        if (c.nSpecificCommandId == -1 || c.lLinkId < 0 || !c.bInDatabase || c.lFieldId < 1 ||
            size_t(c.lFieldId) >= inTree.size() || !inTree[size_t(c.lFieldId)] ||
            commandKind(c) != QLatin1String("field"))
            continue;
        rewrites.number(QStringLiteral("qxlmd316 sern %1").arg(c.nSequenceNumber), "sequ", c.lStoredLinkId,
                        records.field(c.lFieldId).nOmod);
    }
    return rewrites.take();
}

// ---- Consistency check ---------------------------------------------------------------------------------

void mCheckNode(const DesignTree& tree, DesignNode node) {
    const int children = tree.childCount(node);
    DesignNode child = tree.firstChild(node);
    for (int n = 0; n < children && child; ++n, child = tree.next(child)) {
        const QString key = tree.key(child);
        const int32_t index = gCALV_lIndexOfKey(key);
        if (gCALV_bIsFieldKey(key)) {
            mCheckFieldLinks(tree, index, child);
        } else if (gCALV_bIsGroupKey(key)) {
            mCheckGroupLinks(index);
            mCheckGroupFirstField(index);
        }
        if (tree.childCount(child) > 0) mCheckNode(tree, child);
    }
}

void mCheckFieldLinks(const DesignTree& tree, int32_t index, DesignNode node) {
    const FieldDefinition* f = fieldAt(index);
    if (!f) return;
    const DesignNode previous = tree.previous(node);
    if (!previous) {
        const QString parentKey = tree.key(tree.parent(node));
        if (gCALV_bIsFieldKey(parentKey)) {
            const FieldDefinition& parent = fieldOrNone(gPTR_FieldOfOrder(f->lParentField));
            if (gPTR_FieldOfOrder(parent.lChildField) != index)
                showBox(notSetCorrect(QStringLiteral("Childfield of field"), parent.sFieldName));
        } else if (gCALV_bIsGroupKey(parentKey)) {
            const GroupDefinition* g = groupOfNumber(f->Grpi);
            if (!g || gPTR_FieldOfOrder(g->lFirstField) != index)
                showBox(notSetCorrect(QStringLiteral("Childfield of group"),
                                      groupNumberText(f->Grpi - 1, f->Grpi)));
        }
        return;
    }
    const QString previousKey = tree.key(previous);
    if (!gCALV_bIsFieldKey(previousKey)) return;  // a field after a group starts a run of its own
    const FieldDefinition& sibling = fieldOrNone(gCALV_lIndexOfKey(previousKey));
    if (gPTR_FieldOfOrder(sibling.lNextField) != index)
        showBox(notSetCorrect(QStringLiteral("Next of field"), sibling.sFieldName));
}

void mCheckGroupLinks(int32_t index) {
    const GroupDefinition* g = groupAt(index);
    if (!g) return;
    if (g->lPreviousGroup != 0) {
        const GroupDefinition* previous = groupOfNumber(g->lPreviousGroup);
        if (!previous || previous->lNextGroup - 1 != index)
            showBox(notSetCorrect(QStringLiteral("Next of group"),
                                  groupNumberText(g->lPreviousGroup - 1, g->lPreviousGroup)));
        return;
    }
    const GroupDefinition* parent = groupOfNumber(g->lParentGroup);
    if (!parent || parent->lChildGroup - 1 != index)
        showBox(notSetCorrect(QStringLiteral("Childgroup of group"),
                              groupNumberText(g->lParentGroup - 1, g->lParentGroup)));
}

void mCheckGroupFirstField(int32_t index) {
    const GroupDefinition* g = groupAt(index);
    if (!g || g->lFirstField == 0) return;
    const FieldDefinition& first = fieldOrNone(gPTR_FieldOfOrder(g->lFirstField));
    if (first.Grpi - 1 != index)
        showBox(notSetCorrect(QStringLiteral("Parentgroup of field"), first.sFieldName));
}

// ---- Structure update ------------------------------------------------------------------------------------

bool gPTR_UpdateStructure() {
    if (gbPreviewRunning) return true;
    if (gbRenumberOmods) renumberEverything();
    mLogGroupChanges();
    mLogFieldChanges();
    if (gbRenumberOmods) {
        gbRenumberOmods = false;
    } else if (mostFieldsChanged()) {
        renumberEverything();
        markEverythingForTheStore();
    }
    mRelinkFormCommands();
    if (!gbOmodsOverflow) return true;
    showBox(QStringLiteral("The form has too many fields to give each an order number; it cannot be saved."),
            platform::BoxStyle::Exclamation);
    return false;
}

void mLogGroupChanges() {
    for (GroupDefinition& g : gaGroups) {
        if (g.Grpi < 0) continue;
        const QString record = QStringLiteral("Group '") + g.sFrameDesc.trimmed() + QLatin1Char('\'');
        for (const RecordMember<GroupDefinition>* member : gCALV_StoredCopyMembers<GroupDefinition>()) {
            const Difference d = difference(*member, g);
            if (d.stored == d.current) continue;
            g.bChanged = true;
            logChange(record, d);
        }
    }
}

void mLogFieldChanges() {
    for (int32_t i = 1; i <= giNrOfFields; ++i) {
        FieldDefinition* f = fieldAt(i);
        if (!f || f->lFieldId < 0) continue;
        const QString record = QStringLiteral("Field '") + f->sFieldName + QLatin1Char('\'');
        for (const RecordMember<FieldDefinition>* member : gCALV_StoredCopyMembers<FieldDefinition>()) {
            const Difference d = difference(*member, *f);
            if (d.stored == d.current) continue;
            f->bChanged = true;
            // The change goes to the design table that stores the member.
            if (member->column(QStringLiteral("qxlmd301")))
                f->bChanged301 = true;
            else
                f->bChanged308 = true;
            logChange(record, d);
        }
    }
}

namespace {
bool commandChanged(const SpecificCommandDefinition& c) {
    for (const RecordMember<SpecificCommandDefinition>* member :
         gCALV_StoredCopyMembers<SpecificCommandDefinition>())
        if (gCALV_MemberNumber(*member, c) != gCALV_MemberNumber(*gCALV_StoredCopy(*member), c)) return true;
    return false;
}
}  // namespace

void mRelinkFormCommands() {
    for (size_t i = 1; i < gaSpecificCommands.size(); ++i) {
        SpecificCommandDefinition& c = gaSpecificCommands[i];
        if (c.nSpecificCommandId == -1 || c.lLinkId < 0) continue;  // a free slot, a deleted command
        if (isOrphan(c)) makeSessionCommand(c);
        if (commandChanged(c)) {
            c.bChanged = true;
            gbModified = true;
        }
    }
}
