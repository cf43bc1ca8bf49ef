// The menus' access letters, with the seed's labels, on the real window: Alt and a menu's letter opens
// it, and an item's letter there runs that item. Two items of one menu with the same letter would only
// take turns at being highlighted, and neither would run.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>
#include <functional>

#include "editor/demo_fixture.h"
#include "support/PlatformTesting.h"

namespace {

// The letter after the '&' of a text, in upper case; none without one.
std::optional<QChar> accessLetter(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return std::nullopt;
}

Qt::Key keyOf(QChar letter) {
    return Qt::Key(Qt::Key_A + (letter.unicode() - 'A'));
}

// One item as the keyboard reaches it: the letters from the menu bar's down to its own.
struct Reach {
    QAction* item;
    QString name;  // the command's name
    QString path;  // "File > Save and Exit", for the trace
    QList<QChar> letters;
};

class MenuLettersTest : public DemoWindowTest {
  protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        startForEditing(kDemoLine, true);
        // Every built command records its run instead of acting.
        for (const CalvoroCommand& row : gCVR_CommandTable()) {
            if (row.kind != CommandKind::Item || !window->command(row.id).handler) continue;
            const QString name = gCVR_CommandName(row.id);
            names[window->item(row.id)] = name;
            window->command(row.id).handler = [this, name](frm_Calvoro&) { ran << name; };
        }
        window->mApplyCommandStates();
        // Items that need a selection see a field selected.
        clickNode(window->tree().find("f_1"));
    }
    void TearDown() override {
        closePopups();
        DemoWindowTest::TearDown();
    }
    static void closePopups() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    // Every item that the keyboard can run now: shown and enabled, with its menus, each with a letter.
    QList<Reach> reachableItems() {
        QList<Reach> items;
        std::function<void(const QList<QAction*>&, const QString&, const QList<QChar>&)> walk =
            [&](const QList<QAction*>& actions, const QString& path, const QList<QChar>& letters) {
                for (QAction* action : actions) {
                    if (action->isSeparator() || !action->isVisible() || !action->isEnabled()) continue;
                    const std::optional<QChar> letter = accessLetter(action->text().section('\t', 0, 0));
                    if (!letter) continue;
                    const QString here = (path.isEmpty() ? QString() : path + " > ") +
                                         action->text().section('\t', 0, 0).remove('&');
                    if (action->menu())
                        walk(action->menu()->actions(), here, letters + QList<QChar>{*letter});
                    else if (names.contains(action))
                        items << Reach{action, names[action], here, letters + QList<QChar>{*letter}};
                }
            };
        walk(window->menuBar()->actions(), {}, {});
        return items;
    }
    // Alt and the menu's letter on the window, each further letter on the menu it opened; the item's
    // letter only when the item is still enabled once its menu is open (the Edit menu sets its items
    // as it opens). False when it was not.
    bool type(const Reach& reach) {
        QApplication::setActiveWindow(window.get());
        window->tvwGroups()->setFocus();
        QTest::keyClick(window.get(), keyOf(reach.letters.first()), Qt::AltModifier);
        for (qsizetype i = 1; i < reach.letters.size(); ++i) {
            QWidget* menu = QApplication::activePopupWidget();
            EXPECT_TRUE(menu) << "no menu open for the letter " << QString(reach.letters[i]).toStdString();
            if (!menu) return false;
            if (i + 1 == reach.letters.size() && !reach.item->isEnabled()) return false;
            QTest::keyClick(menu, keyOf(reach.letters[i]));
        }
        QApplication::processEvents();
        return true;
    }

    // One of the style guide's domains, so that Help > Stylesheet is shown.
    platformtest::ScopedEnv domain{"USERDOMAIN", "ZARNDEV"};
    QHash<QAction*, QString> names;
    QStringList ran;
};

TEST_F(MenuLettersTest, AltAndTheLettersOfEachMenuAndItemRunThatItem) {
    const QList<Reach> items = reachableItems();
    QStringList reached;
    for (const Reach& item : items) {
        SCOPED_TRACE(item.path.toStdString());
        ran.clear();
        const bool typed = type(item);
        closePopups();
        if (!typed) continue;
        EXPECT_EQ(ran, QStringList{item.name});
        reached << item.path;
    }
    // File > Save and Exit and File > Exit are told apart; so are the other items that shared a letter
    // with another.
    for (const char* path : {"File > Save", "File > Save and Exit", "File > Exit",
                             "File > Start Single Occurrence", "File > Start Multi Occurrence",
                             "File > Preview Multi Occurrence", "Tools > Edit Script", "Tools > Session Data",
                             "Help > Search", "Help > Stylesheet", "Options > Field Properties > Default",
                             "Options > Field Properties > Data", "Options > Field Properties > Display"})
        EXPECT_TRUE(reached.contains(path)) << path << " not reached: " << reached.join(", ").toStdString();
    // For a person to look at: the File menu as Alt+F opens it.
    QApplication::setActiveWindow(window.get());
    window->tvwGroups()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
    QWidget* file = QApplication::activePopupWidget();
    ASSERT_TRUE(file);
    const QString shots = QStringLiteral(CALVORO_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(file->grab().save(shots + "/file_menu_letters.png"));
}

}  // namespace
