/*
 * Shows a design tree in a Qt tree view and keeps the two in step. The model stores no rows of its
 * own: it answers the view from the tree and, as the tree's observer, turns each change into Qt's
 * begin and end calls around it. A bulk change replaces these calls by one model reset, while a
 * batch reports rows as they come but keeps back what happens below nodes that are new in it.
 * Expansion and selection travel both ways, and each side compares before it sets, which ends the
 * echo.
 */
#include "editor/DesignTreeModel.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTreeView>
#include <utility>

// A node's handle travels in the index's internal id.
static_assert(sizeof(quintptr) >= sizeof(quint64), "a node handle must fit an index's internal id");

DesignTreeModel::DesignTreeModel(DesignTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(&tree) {
    // From here on the tree calls the observer methods below. The destructor takes the
    // registration back, unless treeDestroyed has already set the pointer to null.
    tree_->addObserver(this);
}

DesignTreeModel::~DesignTreeModel() {
    if (tree_) tree_->removeObserver(this);
}

void DesignTreeModel::setImageProvider(ImageProvider provider) {
    imageProvider_ = std::move(provider);
    // The cached icons came from the provider before, so they are dropped and each row is asked to
    // fetch its icon again.
    icons_.clear();
    if (!tree_) return;
    for (DesignNode node : tree_->nodesInDisplayOrder()) emitRowChanged(node, {Qt::DecorationRole});
}

void DesignTreeModel::beginBulkChange() {
    // Calls nest: only the outermost one opens the reset, since Qt expects one end for each begin.
    if (bulkDepth_++ > 0) return;
    // The reset gives the view the whole tree: what a batch kept back comes with it.
    newNodes_.clear();
    newInOrder_.clear();
    beginResetModel();
}

void DesignTreeModel::endBulkChange() {
    // An end without a begin is ignored, and an inner end only lowers the depth. The reset is
    // closed even if the tree was destroyed meanwhile, because it was opened while the tree was
    // still there.
    if (bulkDepth_ == 0 || --bulkDepth_ > 0) return;
    endResetModel();  // the view takes the expanded nodes and the selection (attachDesignTreeView)
    // visibleChanged sends nothing during a bulk change, so the state is passed on here, whether
    // or not it changed.
    if (tree_) emit visibilityChanged(tree_->isVisible());
}

void DesignTreeModel::beginBatch() {
    // The depth is counted even without a tree, so that the matching endBatch finds its begin.
    if (batchDepth_++ > 0 || !tree_) return;
    highlightAtStart_ = tree_->dropHighlight();
    // endBatch compares with this value: a tree that is hidden and shown again within the batch
    // sends no visibility signal.
    visibleAtStart_ = tree_->isVisible();
    scrollAtEnd_ = {};
}

void DesignTreeModel::endBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    // Inside a bulk change the pending reset gives the view everything, and without a tree there
    // is nothing to tell. The notes are dropped so that the next batch starts empty.
    if (!tree_ || inBulkChange()) {
        forgetBatch();
        return;
    }
    if (!newNodes_.isEmpty()) {
        // The view may have measured a new node while its children were kept back: it lays the
        // rows out again, once.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
        // A noted node may have been removed again before the batch closed, hence the check with
        // contains. Collapsed nodes need no signal, as rows new to the view start collapsed.
        for (const DesignNode node : newInOrder_)
            if (tree_->contains(node) && tree_->isExpanded(node)) emit expandedChanged(indexOf(node), true);
    }
    forgetBatch();
    // Sent without a comparison, because selectionChanged kept quiet during the batch;
    // applyCurrent does nothing when the view already stands on that row.
    emit currentNodeChanged(indexOf(tree_->selected()));
    if (tree_->dropHighlight() != highlightAtStart_) {
        emitRowChanged(highlightAtStart_, {DropHighlightRole});
        emitRowChanged(tree_->dropHighlight(), {DropHighlightRole});
    }
    if (tree_->isVisible() != visibleAtStart_) emit visibilityChanged(tree_->isVisible());
    if (tree_->contains(scrollAtEnd_)) emit ensureVisibleRequested(indexOf(scrollAtEnd_));
}

void DesignTreeModel::forgetBatch() {
    newNodes_.clear();
    newInOrder_.clear();
    highlightAtStart_ = scrollAtEnd_ = {};
}

// Marks a node and what stands below it as new in the batch, so that later changes under them are
// kept back too. The set answers whether a node is new, the list keeps the order for the expansion
// signals in endBatch.
void DesignTreeModel::addNewSubtree(DesignNode node) {
    // An explicit stack: a chain of follow-up fields can be deep.
    std::vector<DesignNode> stack{node};
    while (!stack.empty()) {
        const DesignNode n = stack.back();
        stack.pop_back();
        // A node inserted during this batch is already noted, and a second entry in the list would
        // expand it twice. Its children are still visited.
        if (!newNodes_.contains(n)) {
            newNodes_.insert(n);
            newInOrder_.push_back(n);
        }
        for (int c = 0; c < tree_->childCount(n); ++c) stack.push_back(tree_->child(n, c));
    }
}

// The row is read from the tree as it stands now, so the index is good only until the tree
// changes. A node the tree does not hold gives the invalid index, which Qt takes as the root: an
// empty parent in the insert, remove and move steps thus means the top level.
QModelIndex DesignTreeModel::indexOf(DesignNode node) const {
    if (!tree_ || !tree_->contains(node)) return {};
    return createIndex(tree_->indexInParent(node), 0, quintptr(node.toRaw()));
}

// The handle is rebuilt from the index without asking the tree, so callers that may hold an old
// index check the node with contains first.
DesignNode DesignTreeModel::nodeOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return {};
    return DesignNode::fromRaw(index.internalId());
}

void DesignTreeModel::setExpandedFromView(const QModelIndex& index, bool expanded) {
    const DesignNode node = nodeOf(index);
    // The comparison ends the echo: setting the tree leads through nodeChanged to the view, whose
    // signal comes back here with the state already equal.
    if (!tree_ || !tree_->contains(node) || tree_->isExpanded(node) == expanded) return;
    tree_->setExpanded(node, expanded);
    emit expandedByView(node, expanded);
}

void DesignTreeModel::setSelectedFromView(const QModelIndex& index) {
    const DesignNode node = nodeOf(index);
    // A view that loses its current row (a reset) says nothing about the tree's selection.
    if (!tree_ || !tree_->contains(node) || tree_->selected() == node) return;
    tree_->setSelected(node);
    emit selectedByView(node);
}

// --- QAbstractItemModel ------------------------------------------------------------------------------

QModelIndex DesignTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex checks row and column against rowCount and columnCount, so the tree is asked only
    // for a child that exists.
    if (!tree_ || !hasIndex(row, column, parent)) return {};
    const DesignNode node = parent.isValid() ? tree_->child(nodeOf(parent), row) : tree_->topNode(row);
    return node ? createIndex(row, column, quintptr(node.toRaw())) : QModelIndex();
}

QModelIndex DesignTreeModel::parent(const QModelIndex& child) const {
    if (!tree_) return {};
    return indexOf(tree_->parent(nodeOf(child)));
}

int DesignTreeModel::rowCount(const QModelIndex& parent) const {
    // Children hang on column 0 only. The invalid parent has column -1, passes this test and gets
    // the count of the top nodes.
    if (!tree_ || parent.column() > 0) return 0;
    return parent.isValid() ? tree_->childCount(nodeOf(parent)) : tree_->topNodeCount();
}

int DesignTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool DesignTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant DesignTreeModel::data(const QModelIndex& index, int role) const {
    const DesignNode node = nodeOf(index);
    if (!tree_ || !tree_->contains(node)) return {};
    switch (role) {
        case Qt::DisplayRole:
            return tree_->text(node);
        case Qt::DecorationRole: {
            const QString image = tree_->image(node);
            if (!imageProvider_ || image.isEmpty()) return {};
            auto icon = icons_.constFind(image);
            // The provider is asked once per image key. A null icon is kept as well, so an image
            // it cannot supply is not asked for again with every paint.
            if (icon == icons_.constEnd()) icon = icons_.insert(image, imageProvider_(image));
            return icon->isNull() ? QVariant() : QVariant(*icon);
        }
        case KeyRole:
            return tree_->key(node);
        case ImageKeyRole:
            return tree_->image(node);
        case DropHighlightRole:
            return tree_->dropHighlight() == node;
        default:
            return {};
    }
}

Qt::ItemFlags DesignTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// --- following the tree --------------------------------------------------------------------------------

void DesignTreeModel::beforeInsert(DesignNode parent, int row) {
    // During a bulk change the open reset covers every step, and row signals inside it would break
    // Qt's order of calls.
    if (inBulkChange()) return;
    // The choice is made before the tree changes and kept in step_, so that afterInsert closes
    // exactly what was opened here. Under a parent that is new in the batch nothing is opened.
    step_ = inBatch() && isNew(parent) ? Step::Kept : Step::Shown;
    if (step_ == Step::Shown) beginInsertRows(indexOf(parent), row, row);
}

void DesignTreeModel::afterInsert(DesignNode node) {
    if (inBulkChange()) return;
    if (inBatch()) {
        // Nodes whose row is shown are noted too: the view hears of the node itself, but what is
        // inserted below it later in the batch is kept back.
        newNodes_.insert(node);
        newInOrder_.push_back(node);
    }
    if (step_ == Step::Shown) endInsertRows();
    step_ = Step::Shown;
}

void DesignTreeModel::beforeRemove(DesignNode parent, int row) {
    if (inBulkChange()) return;
    // A row under a new parent was never announced, so its removal must not be either.
    step_ = inBatch() && isNew(parent) ? Step::Kept : Step::Shown;
    if (step_ == Step::Shown) beginRemoveRows(indexOf(parent), row, row);
}

void DesignTreeModel::afterRemove() {
    if (inBulkChange()) return;
    if (step_ == Step::Shown) endRemoveRows();
    step_ = Step::Shown;
}

void DesignTreeModel::beforeMove(DesignNode oldParent, int row, DesignNode newParent, int newRow) {
    if (inBulkChange()) return;
    const bool fromKept = inBatch() && isNew(oldParent);
    const bool toKept = inBatch() && isNew(newParent);
    // A move across the border of what the view knows is half a move for it: out of a new parent
    // into a known one it is an insertion, the other way a removal, and between two new parents
    // nothing at all.
    if (fromKept || toKept) {
        step_ = fromKept && toKept ? Step::Kept : fromKept ? Step::Added : Step::Removed;
        if (step_ == Step::Added) beginInsertRows(indexOf(newParent), newRow, newRow);
        if (step_ == Step::Removed) beginRemoveRows(indexOf(oldParent), row, row);
        return;
    }
    step_ = Step::Shown;
    // Qt counts the destination among the rows as they stand before the move.
    const int destination = (oldParent == newParent && newRow > row) ? newRow + 1 : newRow;
    // Moving row 1 to row 3 under the same parent gives destination 4, the gap behind the present
    // row 3; moving row 3 to row 1 gives 1. Qt refuses a move that leaves the row where it is or
    // puts it below itself, and a reset then takes the place of the move.
    moveAsReset_ = !beginMoveRows(indexOf(oldParent), row, row, indexOf(newParent), destination);
    if (moveAsReset_) beginResetModel();
}

void DesignTreeModel::afterMove(DesignNode node) {
    if (inBulkChange()) return;
    // The step is taken out and set back to Shown at once, so that no way out of this method
    // leaves an old choice behind.
    const Step step = std::exchange(step_, Step::Shown);
    if (step == Step::Kept) return;
    if (step == Step::Added) {
        endInsertRows();
        return;
    }
    if (step == Step::Removed) {
        endRemoveRows();
        // What stands below it now is kept back with it.
        addNewSubtree(node);
        return;
    }
    if (!moveAsReset_) {
        endMoveRows();
        return;
    }
    moveAsReset_ = false;
    endResetModel();
}

void DesignTreeModel::beforeClear() {
    if (inBulkChange()) return;
    // The noted nodes go away with the tree's content, and the reset tells the view all of it.
    forgetBatch();
    beginResetModel();
}

void DesignTreeModel::afterClear() {
    if (inBulkChange()) return;
    endResetModel();
}

void DesignTreeModel::nodeChanged(DesignNode node, int parts) {
    if (inBulkChange()) return;
    if (inBatch() && isNew(tree_->parent(node))) return;  // the view does not know the node yet
    QList<int> roles;
    if (parts & DesignTreeObserver::Text) roles << Qt::DisplayRole;
    // The icon and the image key both come from the node's image, so they change together.
    if (parts & DesignTreeObserver::Image) roles << Qt::DecorationRole << ImageKeyRole;
    if (!roles.isEmpty()) emitRowChanged(node, roles);
    // A new node is expanded in the view when the batch closes, with its children.
    if ((parts & DesignTreeObserver::Expanded) && !(inBatch() && isNew(node)))
        emit expandedChanged(indexOf(node), tree_->isExpanded(node));
}

void DesignTreeModel::selectionChanged(DesignNode, DesignNode current) {
    // Nothing is lost by keeping quiet: after a bulk change syncViewFromTree reads the selection
    // from the tree, and endBatch sends it for a batch.
    if (inBulkChange() || inBatch()) return;
    emit currentNodeChanged(indexOf(current));
}

void DesignTreeModel::dropHighlightChanged(DesignNode previous, DesignNode current) {
    if (inBulkChange() || inBatch()) return;
    emitRowChanged(previous, {DropHighlightRole});
    emitRowChanged(current, {DropHighlightRole});
}

void DesignTreeModel::visibleChanged(bool visible) {
    if (inBulkChange() || inBatch()) return;
    emit visibilityChanged(visible);
}

void DesignTreeModel::scrollRequested(DesignNode node) {
    if (inBulkChange()) return;
    if (inBatch()) {
        scrollAtEnd_ = node;
        return;
    }
    emit ensureVisibleRequested(indexOf(node));
}

void DesignTreeModel::treeDestroyed() {
    // In a bulk change the reset is already open and endBulkChange closes it. Otherwise it is
    // opened and closed here, with the pointer set to null in between, so that the view finds an
    // empty model when it asks again.
    if (!inBulkChange()) beginResetModel();
    tree_ = nullptr;
    forgetBatch();
    if (!inBulkChange()) endResetModel();
}

void DesignTreeModel::emitRowChanged(DesignNode node, const QList<int>& roles) {
    const QModelIndex index = indexOf(node);
    // A node without an index, such as the empty node that stands for no highlight, is passed
    // over.
    if (index.isValid()) emit QAbstractItemModel::dataChanged(index, index, roles);
}

namespace {
// The most sizes the delegate keeps: with 4096 stored, the next unknown text empties the cache and
// becomes its first entry.
constexpr qsizetype kMeasuredTextsKept = 4096;
}  // namespace

// --- the delegate --------------------------------------------------------------------------------------

void DesignTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(DesignTreeModel::DropHighlightRole).toBool()) return;
    // The colours of the active group are used whatever the state of the window, so the marked row
    // looks the same while another window has the focus.
    option->backgroundBrush = option->palette.brush(QPalette::Active, QPalette::Highlight);
    option->palette.setBrush(QPalette::Text,
                             option->palette.brush(QPalette::Active, QPalette::HighlightedText));
}

// Measures each pair of image and text once and answers from the cache after that. Style, font and
// icon size are not part of the key, so a change in one of them empties the cache.
QSize DesignTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    if (style != sizesStyle_ || option.font != sizesFont_ || option.decorationSize != sizesDecoration_) {
        sizes_.clear();
        sizesStyle_ = style;
        sizesFont_ = option.font;
        sizesDecoration_ = option.decorationSize;
    }
    // The image key first, then a separator no key holds, then the text.
    QString key = index.data(DesignTreeModel::ImageKeyRole).toString();
    // Without the separator, image "ab" with text "c" and image "a" with text "bc" would share one
    // entry.
    key += QChar(u'\0');
    key += index.data(Qt::DisplayRole).toString();
    if (const auto known = sizes_.constFind(key); known != sizes_.constEnd()) return *known;
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Bounded: a tree of many texts measures again rather than keeping them all.
    if (sizes_.size() >= kMeasuredTextsKept) sizes_.clear();
    sizes_.insert(key, size);
    return size;
}

// --- tying a view to the model ----------------------------------------------------------------------------

namespace {

void applyExpanded(QTreeView& view, const DesignTreeModel& model, DesignNode node) {
    const QModelIndex index = model.indexOf(node);
    if (index.isValid() && view.isExpanded(index) != model.tree()->isExpanded(node))
        view.setExpanded(index, model.tree()->isExpanded(node));
}

void applyCurrent(QTreeView& view, const QModelIndex& index) {
    QItemSelectionModel* selection = view.selectionModel();
    if (!selection || selection->currentIndex() == index) return;
    if (!index.isValid()) {
        // This also clears the view's current row. The signal that follows reaches
        // setSelectedFromView with an invalid index, which it ignores, so the tree keeps its
        // selection.
        selection->clear();
        return;
    }
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

}  // namespace

void syncViewFromTree(QTreeView& view, const DesignTreeModel& model) {
    const DesignTree* tree = model.tree();
    // The indexes belong to this model, so a view that shows another one is left alone.
    if (!tree || view.model() != &model) return;
    for (DesignNode node : tree->nodesInDisplayOrder()) applyExpanded(view, model, node);
    applyCurrent(view, model.indexOf(tree->selected()));
}

// The way back from syncViewFromTree, for the expansion only: the selection is not carried over.
void syncTreeFromView(const QTreeView& view, DesignTreeModel& model) {
    DesignTree* tree = model.tree();
    if (!tree || view.model() != &model) return;
    for (DesignNode node : tree->nodesInDisplayOrder())
        tree->setExpanded(node, view.isExpanded(model.indexOf(node)));
}

void attachDesignTreeView(QTreeView& view, DesignTreeModel& model) {
    // The model must be set before the connections below: this gives the view the selection model
    // they use, and connects the view's own reset ahead of the modelReset handler here. The view
    // has then dropped its old state when syncViewFromTree fills it again.
    view.setModel(&model);
    // A view does not own its delegate, so the delegate is made a child of the view and goes with
    // it.
    view.setItemDelegate(new DesignTreeDelegate(&view));
    view.setHeaderHidden(true);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row is one line of text beside an icon of one size: the view need not measure each row.
    view.setUniformRowHeights(true);

    QObject::connect(&model, &DesignTreeModel::expandedChanged, &view,
                     [&view](const QModelIndex& index, bool expanded) { view.setExpanded(index, expanded); });
    QObject::connect(&model, &DesignTreeModel::currentNodeChanged, &view,
                     [&view](const QModelIndex& index) { applyCurrent(view, index); });
    QObject::connect(&model, &DesignTreeModel::ensureVisibleRequested, &view,
                     [&view](const QModelIndex& index) { view.scrollTo(index); });
    QObject::connect(&model, &DesignTreeModel::visibilityChanged, &view, &QWidget::setVisible);
    // The selected node stays in view whichever way it changes (keys, commands, generation, paste):
    // the tree turns the view's own auto-scroll off for its drag bands, and with it the view's scroll
    // to its current row. A tree hidden while a command rebuilds it is scrolled once it shows again. A
    // node under a collapsed group stays where it is: the view would expand the group to show it, which
    // is the user's choice, not the scroll's.
    const auto keepCurrentInView = [&view] {
        const QModelIndex current = view.currentIndex();
        if (!current.isValid() || !view.isVisible()) return;
        // Walks up the ancestors; a single collapsed one means that the row is not on show, and
        // the scroll is left out.
        for (QModelIndex up = current.parent(); up.isValid(); up = up.parent())
            if (!view.isExpanded(up)) return;
        view.scrollTo(current);
    };
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, &view, keepCurrentInView);
    QObject::connect(&model, &DesignTreeModel::visibilityChanged, &view, [keepCurrentInView](bool visible) {
        if (visible) keepCurrentInView();
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &view,
                     [&view, &model] { syncViewFromTree(view, model); });

    QObject::connect(&view, &QTreeView::expanded, &model,
                     [&model](const QModelIndex& index) { model.setExpandedFromView(index, true); });
    QObject::connect(&view, &QTreeView::collapsed, &model,
                     [&model](const QModelIndex& index) { model.setExpandedFromView(index, false); });
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, &model,
                     [&model](const QModelIndex& current) { model.setSelectedFromView(current); });

    // The tree may hold nodes, expansion and a selection from before the view was attached, and no
    // signal will come for these.
    syncViewFromTree(view, model);
    // Only hiding is done here: showing a view is left to the caller or to a later
    // visibilityChanged.
    if (model.tree() && !model.tree()->isVisible()) view.hide();
}

// Gives the empty node when no row lies under the point or the view shows a model of another kind.
DesignNode designNodeAt(const QTreeView& view, const QPoint& viewportPos) {
    const auto* model = qobject_cast<const DesignTreeModel*>(view.model());
    return model ? model->nodeOf(view.indexAt(viewportPos)) : DesignNode();
}
