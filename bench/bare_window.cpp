// The floor of the editor's start-up as a process: a Qt main window with a menu, a tool bar, a status
// bar reading "Ready" and a tree of a form root, its groups and their fields, each row with its text
// and one of three icons, every group expanded; then the event loop. bench_startup times it from its
// start to the tree shown, as it times the editor. Usage: calvoro-bench-window FIELDS PER_GROUP
#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>

namespace {

QIcon icon(Qt::GlobalColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(2, 2, 12, 12, color);
    return QIcon(pixmap);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int fields = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    const int perGroup = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QIcon icons[] = {icon(Qt::darkYellow), icon(Qt::darkBlue), icon(Qt::darkGreen)};
    QMainWindow window;
    auto* view = new QTreeView(&window);
    auto* model = new QStandardItemModel(view);
    auto* root = new QStandardItem(icons[2], QStringLiteral("Bench form"));
    const int groups = (fields + perGroup - 1) / perGroup;
    for (int g = 0; g < groups; ++g) {
        auto* group = new QStandardItem(icons[0], QStringLiteral("Group %1").arg(g + 1));
        QList<QStandardItem*> items;
        for (int f = g * perGroup; f < std::min(fields, (g + 1) * perGroup); ++f)
            items << new QStandardItem(icons[1], QStringLiteral("fld%1 Label of the field").arg(f + 1));
        group->appendRows(items);
        root->appendRow(group);
    }
    model->appendRow(root);
    view->setUniformRowHeights(true);
    view->setModel(model);
    const QModelIndex top = model->index(0, 0);
    view->expand(top);
    for (int g = 0; g < groups; ++g) view->expand(model->index(g, 0, top));
    window.setCentralWidget(view);
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Save"));
    window.addToolBar(QStringLiteral("main"))->addAction(QStringLiteral("Save"));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
