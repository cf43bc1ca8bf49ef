/*
 * Keeps a forest of nodes in one vector of slots and hands out handles that pair a slot number
 * with a serial. Callers pass handles; each is resolved to a slot before node data is touched, and
 * slot 0 stands both for no node and for the parent of the top nodes. Links between nodes are slot
 * numbers, and every node also stores its row, so a change to a list of siblings must renumber
 * what follows. Structural changes tell the observers before and after, and refused calls return
 * ahead of the first notice.
 */
#include "core/DesignTree.h"

#include <algorithm>

#include <atomic>
#include <type_traits>

namespace {

// The low half of a handle is the slot and the high half the serial: serial 7 in slot 3 gives
// 0x0000000700000003.
constexpr quint64 slotMask = 0xFFFFFFFFu;

// A node keeps its texts for its life: at their length, not in the room their building grew.
void keepAtLength(QString& text) {
    // squeeze can reallocate, so a text without spare room is left as it is.
    if (text.capacity() > text.size()) text.squeeze();
}

// Every node of every tree gets its own serial, so that neither a handle kept past its node's removal
// nor a handle of another tree (the picker's) can reach a node that merely took the same place.
quint32 nextSerial() {
    // One counter serves all trees, and it is atomic so that trees on different threads can draw
    // from it.
    static std::atomic<quint32> serial{0};
    // The increment after 4294967295 wraps to 0, which is passed over, so no node is given serial
    // 0.
    quint32 s = ++serial;
    while (s == 0) s = ++serial;
    return s;
}

}  // namespace

// Runs while the members still exist, so an observer can drop its pointer before the nodes go.
DesignTree::~DesignTree() {
    notify([](DesignTreeObserver& o) { o.treeDestroyed(); });
}

// Null and repeated observers are ignored, so each observer is held once.
void DesignTree::addObserver(DesignTreeObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void DesignTree::removeObserver(DesignTreeObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// --- handles ---------------------------------------------------------------------------------------

quint32 DesignTree::slotOf(DesignNode node) const {
    // Resolves a handle, or gives 0. A released slot keeps its old serial until it is reused, so
    // the alive flag refuses handles in that interval; after reuse the serial does. If slot 3 goes
    // from serial 7 to 12, a handle with 7 no longer resolves.
    const auto slot = static_cast<quint32>(node.raw_ & slotMask);
    if (slot == 0 || slot >= slots_.size()) return 0;
    const Node& n = slots_[slot];
    return n.alive && n.serial == static_cast<quint32>(node.raw_ >> 32) ? slot : 0;
}

// Does not look at the alive flag: the caller must pass 0 or the slot of a living node.
DesignNode DesignTree::handleOf(quint32 slot) const {
    if (slot == 0) return {};
    return DesignNode((quint64(slots_[slot].serial) << 32) | slot);
}

// The pointer goes into slots_ and is good only until newSlot makes that vector grow.
const DesignTree::Node* DesignTree::nodeAt(DesignNode node) const {
    const quint32 slot = slotOf(node);
    return slot ? &slots_[slot] : nullptr;
}

// The reference has the same short life as a node pointer when it belongs to a parent's slot, so
// fetch it after newSlot, as insertAt does.
std::vector<quint32>& DesignTree::siblingsOf(quint32 parentSlot) {
    return parentSlot ? slots_[parentSlot].children : top_;
}

const std::vector<quint32>& DesignTree::siblingsOf(quint32 parentSlot) const {
    return parentSlot ? slots_[parentSlot].children : top_;
}

// Takes the slot freed last before growing the vector. Slot 0 must already be there, or the first
// node would get the number that means none. The row and expanded flag of a reused slot are still
// the old ones; add and insertAt set them.
quint32 DesignTree::newSlot() {
    quint32 slot = 0;
    if (freeSlots_.empty()) {
        slot = static_cast<quint32>(slots_.size());
        slots_.emplace_back();
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    Node& n = slots_[slot];
    n.serial = nextSerial();
    n.alive = true;
    return slot;
}

// Rows before the change stay correct: after row 2 of five is erased, only the nodes now at rows 2
// and 3 get new numbers.
void DesignTree::renumber(std::vector<quint32>& siblings, int from) {
    for (int i = std::max(from, 0); i < int(siblings.size()); ++i) slots_[siblings[i]].row = i;
}

// The row must lie between 0 and the number of siblings. Renumbering starts at the new node, which
// gets its own row that way.
void DesignTree::insertAt(quint32 parentSlot, int row, quint32 slot) {
    std::vector<quint32>& siblings = siblingsOf(parentSlot);
    siblings.insert(siblings.begin() + row, slot);
    slots_[slot].parent = parentSlot;
    renumber(siblings, row);
}

void DesignTree::collectSubtree(quint32 slot, std::vector<quint32>& out) const {
    out.push_back(slot);
    // The output doubles as the work list: the loop starts at the slot just added and runs on over
    // the children it appends. It uses an index because the insert may move the vector's storage.
    for (size_t i = out.size() - 1; i < out.size(); ++i) {
        const auto& children = slots_[out[i]].children;
        out.insert(out.end(), children.begin(), children.end());
    }
}

// Climbs the parent links, so the cost is the node's depth. The root of the subtree counts as
// inside; a handle that does not resolve is not.
bool DesignTree::insideSubtree(DesignNode node, quint32 subtreeRoot) const {
    for (quint32 slot = slotOf(node); slot; slot = slots_[slot].parent)
        if (slot == subtreeRoot) return true;
    return false;
}

// --- building --------------------------------------------------------------------------------------

TreeAddResult DesignTree::add(DesignNode relative, TreeRelation relation, const QString& key,
                              const QString& text, const QString& image) {
    // Without a relative the node goes to the end of the top level, whatever the relation says.
    quint32 parentSlot = 0;
    int row = int(top_.size());
    if (!relative.isNull()) {
        const quint32 rel = slotOf(relative);
        if (!rel) return {{}, TreeError::NoSuchNode};
        const Node& r = slots_[rel];
        switch (relation) {
            case TreeRelation::First:
                parentSlot = r.parent, row = 0;
                break;
            case TreeRelation::Last:
                parentSlot = r.parent, row = int(siblingsOf(r.parent).size());
                break;
            // With the relative at row 2, Next gives row 3, while Previous gives row 2 and pushes
            // the relative to row 3.
            case TreeRelation::Next:
                parentSlot = r.parent, row = r.row + 1;
                break;
            case TreeRelation::Previous:
                parentSlot = r.parent, row = r.row;
                break;
            case TreeRelation::Child:
                parentSlot = rel, row = int(r.children.size());
                break;
            case TreeRelation::FirstChild:
                parentSlot = rel, row = 0;
                break;
            default:
                return {{}, TreeError::InvalidPlace};
        }
    }
    // Checked before the first notice, so that a refusal changes nothing. Empty keys are not
    // indexed and may repeat.
    if (!key.isEmpty() && byKey_.contains(key)) return {{}, TreeError::DuplicateKey};

    const DesignNode parentHandle = handleOf(parentSlot);
    notify([&](DesignTreeObserver& o) { o.beforeInsert(parentHandle, row); });
    // The vector may grow here, which ends the life of r; only the parent's slot and the row are
    // carried past this point.
    const quint32 slot = newSlot();
    Node& n = slots_[slot];
    n.key = key;
    n.text = text;
    keepAtLength(n.text);
    n.image = image;
    n.expanded = false;
    insertAt(parentSlot, row, slot);
    if (!key.isEmpty()) byKey_.insert(key, slot);
    ++nodeCount_;
    const DesignNode node = handleOf(slot);
    notify([&](DesignTreeObserver& o) { o.afterInsert(node); });
    return {node, TreeError::None};
}

// Frees a node and all below it, but leaves the list that held it alone: the caller must unlink it
// first. The slots are collected beforehand because clearing the children loses the way down.
void DesignTree::releaseSubtree(quint32 slot) {
    std::vector<quint32> gone;
    collectSubtree(slot, gone);
    for (quint32 s : gone) {
        Node& n = slots_[s];
        if (!n.key.isEmpty()) byKey_.remove(n.key);
        n.alive = false;
        n.parent = 0;
        n.children.clear();
        n.key.clear();
        n.text.clear();
        n.image.clear();
        freeSlots_.push_back(s);
    }
    nodeCount_ -= int(gone.size());
}

TreeError DesignTree::remove(DesignNode node) {
    const quint32 slot = slotOf(node);
    if (!slot) return TreeError::NoSuchNode;
    // The markers are cleared while the subtree still exists, so observers hear of it with a
    // handle they can still read. A marker on a descendant counts too.
    if (insideSubtree(selected_, slot)) setSelected({});
    if (insideSubtree(dropHighlight_, slot)) setDropHighlight({});

    const quint32 parentSlot = slots_[slot].parent;
    const int row = slots_[slot].row;
    const DesignNode parentHandle = handleOf(parentSlot);
    notify([&](DesignTreeObserver& o) { o.beforeRemove(parentHandle, row); });
    std::vector<quint32>& siblings = siblingsOf(parentSlot);
    // Unlinked and renumbered before the slots are released, so no sibling list names a freed
    // slot.
    siblings.erase(siblings.begin() + row);
    renumber(siblings, row);
    releaseSubtree(slot);
    notify([](DesignTreeObserver& o) { o.afterRemove(); });
    return TreeError::None;
}

void DesignTree::clear() {
    setSelected({});
    setDropHighlight({});
    notify([](DesignTreeObserver& o) { o.beforeClear(); });
    // The copy lets top_ be emptied before any slot is released.
    const std::vector<quint32> topNodes = top_;
    top_.clear();
    for (quint32 slot : topNodes) releaseSubtree(slot);
    notify([](DesignTreeObserver& o) { o.afterClear(); });
}

void DesignTree::reserve(int nodes) {
    if (nodes <= 0) return;
    slots_.reserve(size_t(nodes) + 1);  // slot 0 stands for no node
    byKey_.reserve(nodes);
}

// --- moving ----------------------------------------------------------------------------------------

TreeError DesignTree::moveTo(DesignNode node, DesignNode newParent, int row) {
    const quint32 slot = slotOf(node);
    const quint32 parentSlot = slotOf(newParent);
    // A null parent means the top level, whereas a parent handle that no longer resolves is an
    // error.
    if (!slot || (!newParent.isNull() && !parentSlot)) return TreeError::NoSuchNode;
    // Refuses the node itself as well as its descendants, since either would close a loop of
    // parents.
    if (parentSlot && insideSubtree(newParent, slot)) return TreeError::InvalidPlace;

    const quint32 oldParent = slots_[slot].parent;
    const int oldRow = slots_[slot].row;
    // The row counts places with the node already taken out. Among A, B, C under one parent there
    // are two places left, so A may go to rows 0 to 2, and row 2 gives B, C, A.
    const int places = int(siblingsOf(parentSlot).size()) - (oldParent == parentSlot ? 1 : 0);
    if (row < 0 || row > places) return TreeError::InvalidPlace;
    if (oldParent == parentSlot && oldRow == row) return TreeError::None;

    const DesignNode oldParentHandle = handleOf(oldParent);
    notify([&](DesignTreeObserver& o) { o.beforeMove(oldParentHandle, oldRow, newParent, row); });
    std::vector<quint32>& from = siblingsOf(oldParent);
    from.erase(from.begin() + oldRow);
    renumber(from, oldRow);
    // The slot and serial stay the same, so handles to the node and its subtree outlive the move.
    insertAt(parentSlot, row, slot);
    notify([&](DesignTreeObserver& o) { o.afterMove(node); });
    return TreeError::None;
}

TreeError DesignTree::moveToFirstChild(DesignNode node, DesignNode newParent) {
    // moveTo would read a null parent as the top level.
    if (newParent.isNull()) return TreeError::NoSuchNode;
    return moveTo(node, newParent, 0);
}

bool DesignTree::swapWithNext(DesignNode node) {
    const Node* n = nodeAt(node);
    if (!n || n->row + 1 >= int(siblingsOf(n->parent).size())) return false;
    // Since moveTo counts without the node, one row further passes exactly one sibling: B in A, B,
    // C goes from row 1 to 2, giving A, C, B.
    return moveTo(node, handleOf(n->parent), n->row + 1) == TreeError::None;
}

bool DesignTree::swapWithPrevious(DesignNode node) {
    const Node* n = nodeAt(node);
    if (!n || n->row == 0) return false;
    return moveTo(node, handleOf(n->parent), n->row - 1) == TreeError::None;
}

// --- reading ---------------------------------------------------------------------------------------

DesignNode DesignTree::find(const QString& key) const {
    if (key.isEmpty()) return {};
    // An unknown key yields slot 0 and so a null handle.
    return handleOf(byKey_.value(key, 0));
}

QString DesignTree::key(DesignNode node) const {
    const Node* n = nodeAt(node);
    return n ? n->key : QString();
}

QString DesignTree::text(DesignNode node) const {
    const Node* n = nodeAt(node);
    return n ? n->text : QString();
}

QString DesignTree::image(DesignNode node) const {
    const Node* n = nodeAt(node);
    return n ? n->image : QString();
}

bool DesignTree::isExpanded(DesignNode node) const {
    const Node* n = nodeAt(node);
    return n && n->expanded;
}

DesignNode DesignTree::parent(DesignNode node) const {
    const Node* n = nodeAt(node);
    return n ? handleOf(n->parent) : DesignNode();
}

DesignNode DesignTree::root(DesignNode node) const {
    quint32 slot = slotOf(node);
    while (slot && slots_[slot].parent) slot = slots_[slot].parent;
    return handleOf(slot);
}

DesignNode DesignTree::topNode(int row) const {
    return row >= 0 && row < int(top_.size()) ? handleOf(top_[row]) : DesignNode();
}

DesignNode DesignTree::child(DesignNode parent, int row) const {
    const Node* n = nodeAt(parent);
    if (!n || row < 0 || row >= int(n->children.size())) return {};
    return handleOf(n->children[row]);
}

int DesignTree::childCount(DesignNode node) const {
    const Node* n = nodeAt(node);
    return n ? int(n->children.size()) : 0;
}

DesignNode DesignTree::firstSibling(DesignNode node) const {
    const Node* n = nodeAt(node);
    // The list holds at least the node itself, so front is valid.
    return n ? handleOf(siblingsOf(n->parent).front()) : DesignNode();
}

DesignNode DesignTree::lastSibling(DesignNode node) const {
    const Node* n = nodeAt(node);
    return n ? handleOf(siblingsOf(n->parent).back()) : DesignNode();
}

DesignNode DesignTree::sibling(DesignNode node, int offset) const {
    const Node* n = nodeAt(node);
    if (!n) return {};
    const std::vector<quint32>& siblings = siblingsOf(n->parent);
    const int row = n->row + offset;
    return row >= 0 && row < int(siblings.size()) ? handleOf(siblings[row]) : DesignNode();
}

DesignNode DesignTree::next(DesignNode node) const {
    return sibling(node, 1);
}

DesignNode DesignTree::previous(DesignNode node) const {
    return sibling(node, -1);
}

int DesignTree::indexInParent(DesignNode node) const {
    const Node* n = nodeAt(node);
    return n ? n->row : -1;
}

bool DesignTree::isAncestor(DesignNode ancestor, DesignNode node) const {
    const quint32 a = slotOf(ancestor);
    const quint32 slot = slotOf(node);
    // A node is not its own ancestor, though insideSubtree would count it.
    return a && slot && slot != a && insideSubtree(node, a);
}

QList<DesignNode> DesignTree::nodesInDisplayOrder() const {
    QList<DesignNode> out;
    out.reserve(nodeCount_);
    // An explicit stack: a corrupt design can be deep, and the walk must not run out of stack.
    std::vector<quint32> stack(top_.rbegin(), top_.rend());
    while (!stack.empty()) {
        const quint32 slot = stack.back();
        stack.pop_back();
        out.append(handleOf(slot));
        const auto& children = slots_[slot].children;
        // Children are pushed last to first so that the first is taken next: A with children B and
        // C, followed by D, comes out as A, B, C, D.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

QList<DesignNode> DesignTree::shownNodes() const {
    QList<DesignNode> out;
    std::vector<quint32> stack(top_.rbegin(), top_.rend());
    while (!stack.empty()) {
        const quint32 slot = stack.back();
        stack.pop_back();
        out.append(handleOf(slot));
        const Node& n = slots_[slot];
        // A collapsed node is listed but its descendants are not, even those whose own flag is
        // expanded.
        if (n.expanded) stack.insert(stack.end(), n.children.rbegin(), n.children.rend());
    }
    return out;
}

// --- node data -------------------------------------------------------------------------------------

template <class T>
bool DesignTree::setPart(DesignNode node, T Node::*member, const T& value, int part) {
    const quint32 slot = slotOf(node);
    if (!slot) return false;
    T& stored = slots_[slot].*member;
    // True means the node exists, not that it changed; an equal value sends no notice.
    if (stored == value) return true;
    stored = value;
    if constexpr (std::is_same_v<T, QString>) keepAtLength(stored);
    notify([&](DesignTreeObserver& o) { o.nodeChanged(node, part); });
    return true;
}

bool DesignTree::setText(DesignNode node, const QString& text) {
    return setPart(node, &Node::text, text, DesignTreeObserver::Text);
}

bool DesignTree::setImage(DesignNode node, const QString& image) {
    return setPart(node, &Node::image, image, DesignTreeObserver::Image);
}

bool DesignTree::setExpanded(DesignNode node, bool expanded) {
    return setPart(node, &Node::expanded, expanded, DesignTreeObserver::Expanded);
}

bool DesignTree::ensureVisible(DesignNode node) {
    if (!contains(node)) return false;
    std::vector<DesignNode> above;
    for (DesignNode p = parent(node); p; p = parent(p)) above.push_back(p);
    // Top down, so that a view never expands a node whose own parent is still collapsed.
    for (auto it = above.rbegin(); it != above.rend(); ++it) setExpanded(*it, true);
    // Sent last, when every ancestor is open; the node itself is not expanded.
    notify([&](DesignTreeObserver& o) { o.scrollRequested(node); });
    return true;
}

// --- selection, drop highlight and visibility --------------------------------------------------------

bool DesignTree::setMarker(DesignNode& marker, DesignNode node,
                           void (DesignTreeObserver::*changed)(DesignNode, DesignNode)) {
    // A null node clears the marker; any other handle must be in the tree, or the marker stays.
    if (!node.isNull() && !contains(node)) return false;
    const DesignNode previous = liveOrNull(marker);
    if (previous == node) return true;
    // Set before the notice, so an observer that asks sees the new node; the old one was copied
    // first because marker refers to the member itself.
    marker = node;
    notify([&](DesignTreeObserver& o) { (o.*changed)(previous, node); });
    return true;
}

bool DesignTree::setSelected(DesignNode node) {
    return setMarker(selected_, node, &DesignTreeObserver::selectionChanged);
}

bool DesignTree::setDropHighlight(DesignNode node) {
    return setMarker(dropHighlight_, node, &DesignTreeObserver::dropHighlightChanged);
}

void DesignTree::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    notify([&](DesignTreeObserver& o) { o.visibleChanged(visible); });
}
