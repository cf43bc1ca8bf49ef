#pragma once
// The design tree as Qt's views see it: one column, a row per node, the node's text and the icon of
// its image key. The tree itself stays the master; this model only mirrors it and hands the view's
// own changes (a node the user expanded, collapsed or moved to with the keys) back to it.
#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

#include "core/DesignTree.h"

class QTreeView;

class DesignTreeModel : public QAbstractItemModel, private DesignTreeObserver {
    Q_OBJECT
  public:
    enum Role {
        KeyRole = Qt::UserRole + 1,  // the node key (QString)
        ImageKeyRole,                // the image key (QString)
        DropHighlightRole,           // true on the drop-highlight node
    };
    // Turns an image key ("group", "reffield", ...) into the icon shown beside the node.
    using ImageProvider = std::function<QIcon(const QString& imageKey)>;

    explicit DesignTreeModel(DesignTree& tree, QObject* parent = nullptr);
    ~DesignTreeModel() override;

    DesignTree* tree() const { return tree_; }  // null once the tree is gone
    void setImageProvider(ImageProvider provider);

    // While a bulk change is open the view hears nothing of the tree's single steps (insertions,
    // moves, the selection wandering from anchor to anchor); when the last one closes, the view
    // takes the whole tree at once: its rows, expanded nodes, selection and visibility. A fill of
    // many nodes then costs the view one pass instead of one per node.
    void beginBulkChange();
    void endBulkChange();
    bool inBulkChange() const { return bulkDepth_ > 0; }
    // Opens a bulk change or a batch for a scope.
    template <void (DesignTreeModel::*Begin)(), void (DesignTreeModel::*End)()>
    class Scope {
      public:
        explicit Scope(DesignTreeModel& model) : model_(model) { (model_.*Begin)(); }
        ~Scope() { (model_.*End)(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        DesignTreeModel& model_;
    };
    using BulkChange = Scope<&DesignTreeModel::beginBulkChange, &DesignTreeModel::endBulkChange>;

    // While a batch is open, a node added below a node that was itself added in the batch reaches
    // the view only with that node: the view hears of each new top node once, as one row, however
    // many nodes come to stand below it and however they are moved among themselves. The selection,
    // the drop highlight, the visibility and the last scroll request reach the view once, when the
    // last batch closes, together with the expanded nodes among the new ones. Everything else (a
    // node removed, moved or changed that was there before) reaches the view as it happens. A paste
    // of many nodes then costs the view one pass instead of one per node, and the rest of the tree
    // is not taken again.
    void beginBatch();
    void endBatch();
    using Batch = Scope<&DesignTreeModel::beginBatch, &DesignTreeModel::endBatch>;

    QModelIndex indexOf(DesignNode node) const;
    DesignNode nodeOf(const QModelIndex& index) const;

    // What the view did on its own (mouse, keyboard): written into the tree, and announced through
    // expandedByView / selectedByView only when the tree did not already have that state.
    void setExpandedFromView(const QModelIndex& index, bool expanded);
    void setSelectedFromView(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  signals:
    // The tree changed: views follow.
    void expandedChanged(const QModelIndex& index, bool expanded);
    void currentNodeChanged(const QModelIndex& index);
    void ensureVisibleRequested(const QModelIndex& index);
    void visibilityChanged(bool visible);
    // The user changed the view: the main window runs its reaction (expand, collapse, node click).
    void expandedByView(DesignNode node, bool expanded);
    void selectedByView(DesignNode node);

  private:
    void beforeInsert(DesignNode parent, int row) override;
    void afterInsert(DesignNode node) override;
    void beforeRemove(DesignNode parent, int row) override;
    void afterRemove() override;
    void beforeMove(DesignNode oldParent, int row, DesignNode newParent, int newRow) override;
    void afterMove(DesignNode node) override;
    void beforeClear() override;
    void afterClear() override;
    void nodeChanged(DesignNode node, int parts) override;
    void selectionChanged(DesignNode previous, DesignNode current) override;
    void dropHighlightChanged(DesignNode previous, DesignNode current) override;
    void visibleChanged(bool visible) override;
    void scrollRequested(DesignNode node) override;
    void treeDestroyed() override;

    void emitRowChanged(DesignNode node, const QList<int>& roles);
    bool inBatch() const { return batchDepth_ > 0; }
    // A node added in the open batch (or moved below one): its children are kept from the view.
    bool isNew(DesignNode node) const { return node && newNodes_.contains(node); }
    void addNewSubtree(DesignNode node);
    void forgetBatch();

    DesignTree* tree_;
    ImageProvider imageProvider_;
    mutable QHash<QString, QIcon> icons_;  // built once per image key
    int bulkDepth_ = 0;
    bool moveAsReset_ = false;  // a move Qt refused to express as a move is shown as a reset
    int batchDepth_ = 0;
    QSet<DesignNode> newNodes_;
    std::vector<DesignNode> newInOrder_;
    DesignNode highlightAtStart_;
    bool visibleAtStart_ = true;
    DesignNode scrollAtEnd_;
    // How the view hears of the single step under way: as it is, or not at all (below a new
    // node), or as a row added (a node moved out from below a new node) or taken away (one moved in).
    enum class Step { Shown, Kept, Added, Removed };
    Step step_ = Step::Shown;
};

// Paints the drop-highlight node as highlighted, apart from the selection, so that the target of a
// drag or of the picker's Add can be seen while the selection stays where it was.
class DesignTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    // A column sized to its contents measures up to a thousand rows at each layout, and a start-up or
    // a command lays the tree out several times over: a row's size is measured once per text and image.
    mutable QHash<QString, QSize> sizes_;
    mutable const QStyle* sizesStyle_ = nullptr;
    mutable QFont sizesFont_;
    mutable QSize sizesDecoration_;
};

// Puts the model into the view and keeps the two in step both ways: expanded nodes, the selected
// node, scroll requests and the tree's visibility; the view gets the drop-highlight delegate.
void attachDesignTreeView(QTreeView& view, DesignTreeModel& model);
// Gives the view the tree's expanded nodes and selection (after attaching or a reset).
void syncViewFromTree(QTreeView& view, const DesignTreeModel& model);
// Takes the view's expanded nodes into the tree, silently (no expandedByView).
void syncTreeFromView(const QTreeView& view, DesignTreeModel& model);
// The node under a point of the view's viewport, or none.
DesignNode designNodeAt(const QTreeView& view, const QPoint& viewportPos);
