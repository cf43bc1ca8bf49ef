// The floor of the editor's start-up as a process: a Qt main window with a menu, a tool bar, a status
// bar reading "Ready" and a tree of a form root, its groups and their fields, all expanded, shown;
// then the event loop. It is the bare window of ../shared/perfkit, made the same way, so that the
// ratio printed here and the yardstick's stand on the same floor. bench_startup times it from its
// start to its rows shown, as it times the editor. Usage: calvoro-bench-window FIELDS PER_GROUP
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int fields = argc > 1 ? std::atoi(argv[1]) : 24;
    const int perGroup = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QMainWindow window;
    auto* model = new QStandardItemModel(&window);
    auto* root = new QStandardItem(QStringLiteral("form"));
    QStandardItem* group = nullptr;
    for (int f = 0; f < fields; ++f) {
        if (f % perGroup == 0)
            root->appendRow(group = new QStandardItem(QStringLiteral("group %1").arg(f / perGroup + 1)));
        group->appendRow(new QStandardItem(QStringLiteral("field %1").arg(f + 1)));
    }
    model->appendRow(root);
    auto* tree = new QTreeView;
    tree->setModel(model);
    tree->expandAll();
    window.setCentralWidget(tree);
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Save"));
    window.addToolBar(QStringLiteral("main"))->addAction(QStringLiteral("Save"));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
