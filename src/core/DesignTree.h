#pragma once
// The design tree: the form's structure while it is edited. The root is the form, inner nodes are
// groups, leaves are fields and pictures (a follow-up field hangs under its field). Every reader of
// the structure (links, alignment, preview, clipboard) walks this model, never the widget that
// shows it; the widget side is DesignTreeModel (src/editor/).
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <vector>

// A handle of one node. It stays valid while the node lives; once the node is removed (or the tree
// cleared) it refers to nothing, and every query with it answers "no node" instead of reaching
// another node that took the freed place. A handle of another tree refers to nothing here either.
// The default handle is "no node".
class DesignNode {
  public:
    constexpr DesignNode() = default;
    bool isNull() const { return raw_ == 0; }
    explicit operator bool() const { return raw_ != 0; }
    // For carrying a handle through untyped storage (an item model's internal id).
    quint64 toRaw() const { return raw_; }
    static DesignNode fromRaw(quint64 raw) { return DesignNode(raw); }
    friend bool operator==(DesignNode, DesignNode) = default;
    friend size_t qHash(DesignNode node, size_t seed = 0) { return ::qHash(node.raw_, seed); }

  private:
    friend class DesignTree;
    explicit constexpr DesignNode(quint64 raw) : raw_(raw) {}
    quint64 raw_ = 0;  // the node's serial in the high half, its slot in the low half
};

// Where a new node goes relative to an existing one. The numbers are those the tree operations
// pass around (2 puts a table field beside its target, 4 under it).
enum class TreeRelation {
    First = 0,      // first among the relative's siblings
    Last = 1,       // last among the relative's siblings
    Next = 2,       // right after the relative
    Previous = 3,   // right before the relative
    Child = 4,      // last child of the relative
    FirstChild = 5  // first child of the relative
};

enum class TreeError {
    None,
    DuplicateKey,  // another node already has the key
    NoSuchNode,    // a handle or relative that refers to no live node
    InvalidPlace,  // into the node's own subtree, a position that does not exist, an unknown relation
};

struct TreeAddResult {
    DesignNode node;
    TreeError error = TreeError::None;
    bool ok() const { return error == TreeError::None; }
};

// Told of every change, so that a view can follow the tree. Callbacks must not change the tree.
// Rows are positions among a parent's children; a null parent stands for the top level.
class DesignTreeObserver {
  public:
    enum DataPart { Text = 1, Image = 2, Expanded = 4 };

    virtual ~DesignTreeObserver() = default;
    virtual void beforeInsert(DesignNode parent, int row) = 0;
    virtual void afterInsert(DesignNode node) = 0;
    virtual void beforeRemove(DesignNode parent, int row) = 0;  // the node at row with its subtree
    virtual void afterRemove() = 0;
    // row is the node's position before the move, newRow its position once the move is done.
    virtual void beforeMove(DesignNode oldParent, int row, DesignNode newParent, int newRow) = 0;
    virtual void afterMove(DesignNode node) = 0;
    virtual void beforeClear() = 0;
    virtual void afterClear() = 0;
    virtual void nodeChanged(DesignNode node, int parts) = 0;
    virtual void selectionChanged(DesignNode previous, DesignNode current) = 0;
    virtual void dropHighlightChanged(DesignNode previous, DesignNode current) = 0;
    virtual void visibleChanged(bool visible) = 0;
    virtual void scrollRequested(DesignNode node) = 0;
    virtual void treeDestroyed() = 0;
};

class DesignTree {
  public:
    DesignTree() = default;
    ~DesignTree();
    DesignTree(const DesignTree&) = delete;
    DesignTree& operator=(const DesignTree&) = delete;

    void addObserver(DesignTreeObserver* observer);
    void removeObserver(DesignTreeObserver* observer);

    // --- building -------------------------------------------------------------------------------
    // A null relative adds a top node (last at the top level) whatever the relation. Keys are
    // compared exactly (case matters); an empty key is allowed but cannot be looked up.
    TreeAddResult add(DesignNode relative, TreeRelation relation, const QString& key, const QString& text,
                      const QString& image = {});
    // Removes the node with its whole subtree; selection and drop highlight inside it are cleared.
    TreeError remove(DesignNode node);
    void clear();
    // Makes room for this many nodes in all, so that a tree built at once (a form's whole design) is
    // not moved node by node as it grows.
    void reserve(int nodes);

    // --- moving a node with its subtree ---------------------------------------------------------
    // Moves to position `row` among newParent's children (counted without the node itself);
    // a null newParent is the top level.
    TreeError moveTo(DesignNode node, DesignNode newParent, int row);
    // Gives the node a new parent, which may be its present one; it comes first there.
    TreeError moveToFirstChild(DesignNode node, DesignNode newParent);
    // Changes places with the neighbouring sibling; false at the end of the siblings.
    bool swapWithNext(DesignNode node);
    bool swapWithPrevious(DesignNode node);

    // --- reading --------------------------------------------------------------------------------
    bool contains(DesignNode node) const { return slotOf(node) != 0; }
    bool isEmpty() const { return top_.empty(); }
    int count() const { return nodeCount_; }
    DesignNode find(const QString& key) const;

    QString key(DesignNode node) const;
    QString text(DesignNode node) const;
    QString image(DesignNode node) const;
    bool isExpanded(DesignNode node) const;

    DesignNode parent(DesignNode node) const;
    DesignNode root(DesignNode node) const;  // the top node above the node (the node itself at the top)
    DesignNode firstTopNode() const { return topNode(0); }
    DesignNode topNode(int row) const;
    int topNodeCount() const { return int(top_.size()); }
    DesignNode firstChild(DesignNode node) const { return child(node, 0); }
    DesignNode lastChild(DesignNode node) const { return child(node, childCount(node) - 1); }
    DesignNode child(DesignNode parent, int row) const;
    int childCount(DesignNode node) const;
    DesignNode firstSibling(DesignNode node) const;
    DesignNode lastSibling(DesignNode node) const;
    DesignNode next(DesignNode node) const;
    DesignNode previous(DesignNode node) const;
    int indexInParent(DesignNode node) const;                     // -1 for no node
    bool isAncestor(DesignNode ancestor, DesignNode node) const;  // a node is not its own ancestor

    // Every node, each followed at once by its own subtree.
    QList<DesignNode> nodesInDisplayOrder() const;
    // Only the lines a view shows: top nodes and the children of expanded nodes whose own
    // ancestors are all expanded.
    QList<DesignNode> shownNodes() const;

    // --- node data --------------------------------------------------------------------------------
    bool setText(DesignNode node, const QString& text);
    bool setImage(DesignNode node, const QString& image);
    bool setExpanded(DesignNode node, bool expanded);
    // Expands every collapsed node above the node and asks the view to scroll to it.
    bool ensureVisible(DesignNode node);

    // --- selection, drop highlight and visibility ------------------------------------------------
    DesignNode selected() const { return liveOrNull(selected_); }
    DesignNode dropHighlight() const { return liveOrNull(dropHighlight_); }
    // A null node clears; a handle of no live node is refused.
    bool setSelected(DesignNode node);
    bool setDropHighlight(DesignNode node);
    // The tree is hidden while a multi-step operation runs, so that only its end is drawn.
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);

  private:
    struct Node {
        quint32 serial = 0;  // unique among the nodes of all trees; part of the handle
        bool alive = false;
        quint32 parent = 0;  // slot; 0 at the top level
        int row = 0;         // position among the parent's children
        bool expanded = false;
        QString key;
        QString text;
        QString image;
        std::vector<quint32> children;
    };

    quint32 slotOf(DesignNode node) const;
    DesignNode handleOf(quint32 slot) const;
    DesignNode sibling(DesignNode node, int offset) const;
    DesignNode liveOrNull(DesignNode node) const { return contains(node) ? node : DesignNode(); }
    std::vector<quint32>& siblingsOf(quint32 parentSlot);
    const std::vector<quint32>& siblingsOf(quint32 parentSlot) const;
    const Node* nodeAt(DesignNode node) const;
    quint32 newSlot();
    void renumber(std::vector<quint32>& siblings, int from);
    void insertAt(quint32 parentSlot, int row, quint32 slot);
    void collectSubtree(quint32 slot, std::vector<quint32>& out) const;
    bool insideSubtree(DesignNode node, quint32 subtreeRoot) const;
    void releaseSubtree(quint32 slot);
    bool setMarker(DesignNode& marker, DesignNode node,
                   void (DesignTreeObserver::*changed)(DesignNode, DesignNode));
    template <class T>
    bool setPart(DesignNode node, T Node::*member, const T& value, int part);
    template <class Call>
    void notify(Call&& call) const {
        for (DesignTreeObserver* observer : observers_) call(*observer);
    }

    std::vector<Node> slots_{Node{}};  // slot 0 is never used: it stands for "no node"
    std::vector<quint32> freeSlots_;
    std::vector<quint32> top_;
    QHash<QString, quint32> byKey_;
    int nodeCount_ = 0;
    DesignNode selected_;
    DesignNode dropHighlight_;
    bool visible_ = true;
    std::vector<DesignTreeObserver*> observers_;
};
