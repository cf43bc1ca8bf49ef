// What a user types in the server's window from the property window, while the server's database sits
// on a disk that is really full: the editor's window and the server's window keep the text with the
// cause until the disk has room and the text is stored, and no other box blames something else.
#include <gtest/gtest.h>
#include "properties/PropertyControlIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "engine/CreateDemo.h"
#include "engine/Store.h"
#include "platform/ProgramExit.h"
#include "properties/PropertiesDialog.h"
#include "properties/frm_Properties.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/InProcessFactory.h"
#include "support/RealConditions.h"
#include "windows/SessionDialogs.h"

namespace {

const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";

// Runs act on the next modal window of the kind once it shows (a window of the server, or a box of
// it): a window may show only after the events already waiting. After many turns without one, act gets
// nullptr.
template <class Window>
void onNext(std::function<void(Window*)> act, int turns = 1000) {
    QTimer::singleShot(0, [act = std::move(act), turns] {
        auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
        if (!window && turns > 0) return onNext<Window>(act, turns - 1);
        act(window);
    });
}

QPushButton* buttonOf(QWidget* window, QDialogButtonBox::StandardButton which) {
    auto* buttons = window ? window->findChild<QDialogButtonBox*>() : nullptr;
    return buttons ? buttons->button(which) : nullptr;
}

// The main window on the demo form of a server in this process that shows its windows to a person,
// with its database on a small disk of its own.
class TypedTextWindowTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        disk.emplace(16 << 20);
        if (!disk->skipped().isEmpty()) GTEST_SKIP() << disk->skipped().toStdString();
        folder = disk->path() + "/data";
        path = folder + "/demo.db";
        ASSERT_TRUE(QDir().mkpath(folder));
        devserver::createDatabase(path);
        {
            devserver::Store store(path);
            for (const auto& [name, value] : {std::pair{"length_factor", "1"}, {"interface_version", "x100"}})
                store.exec("INSERT OR REPLACE INTO zz_server_settings(name, value) VALUES (?1, ?2)",
                           {QString(name), QString(value)});
        }
        gGLOB_ResetCoreState();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        platform::install(std::make_unique<InProcessFactory>(path, false));
        window = std::make_unique<frm_Calvoro>();
        gZINT_SetCommandLine(kDemoLine);
        ASSERT_NO_THROW(window->Form_Load());
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        window.reset();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
        PlatformTest::TearDown();
    }
    PropertiesDialog* openProperties(const QString& key) {
        QApplication::setActiveWindow(window.get());
        QString k = key;
        window->SetFocusToNode(k);
        window->tvwGroups()->setFocus();
        QTest::keyClick(window->tvwGroups(), Qt::Key_F5, Qt::ControlModifier);
        if (!window->propertiesLoaded()) return nullptr;
        PropertiesDialog* dialog = window->properties().dialog();
        if (!dialog->isVisible() || !QTest::qWaitForWindowActive(dialog)) return nullptr;
        return dialog;
    }
    QString fieldKey(const QString& name) const {
        for (size_t i = 1; i < gaFields.size(); ++i)
            if (gaFields[i].sFieldName == name) return gaFields[i].sNodeKey;
        return {};
    }
    template <class W = QWidget>
    W* widget(PropertiesDialog* dialog, const props::ControlId& name) {
        return dialog->findChild<W*>(name);
    }
    void click(PropertiesDialog* dialog, const props::ControlId& name) {
        QTest::mouseClick(widget(dialog, name), Qt::LeftButton, {}, widget(dialog, name)->rect().center());
    }
    QString stored(const QString& sql) {
        return devserver::Store(path, devserver::Store::Access::Read)
            .selectValue(sql)
            .value_or(QString())
            .toString();
    }

    std::optional<testsupport::SmallFileSystem> disk;
    QString folder;
    QString path;
    std::unique_ptr<frm_Calvoro> window;
};

// Text… on the Miscellaneous tab: the server's window takes the text; a save on the full disk is
// refused there, naming the disk's folder, and the window keeps the text; with room, the same window
// stores it, the editor marks the field documented and shows no box of its own, and the next Text…
// opens with the text. Dropped on purpose instead, nothing is stored and the editor says nothing.
TEST_F(TypedTextWindowTest, TheDocumentTypedInTheServersWindowOutlivesAFullDisk) {
    const QString sql = "SELECT txta FROM qxlmd150 WHERE rkey = 'dem1100m0001tcdem001.qty'";
    ASSERT_EQ(stored(sql), "");
    PropertiesDialog* dialog = openProperties(fieldKey("tcdem001.qty"));
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->tabBar(), Qt::LeftButton, {}, dialog->tabBar()->tabRect(4).center());
    ASSERT_TRUE(widget(dialog, ctl::cmdDocuText)->isVisible());

    for (const bool mended : {false, true}) {
        SCOPED_TRACE(mended ? "stored once the disk has room" : "dropped on purpose");
        const QString line = mended ? "Quantity in units." : "A text dropped on purpose.";
        ASSERT_TRUE(disk->fill());
        QStringList failed;
        onNext<devserver::windows::DocumentDialog>([&](devserver::windows::DocumentDialog* document) {
            if (!document) {
                failed << "no document window";
                return;
            }
            QTest::keyClicks(document->editor(), line);
            QString said;
            onNext<QMessageBox>([&](QMessageBox* message) {
                if (message) {
                    said = message->text();
                    QTest::mouseClick(message->button(QMessageBox::Ok), Qt::LeftButton);
                }
            });
            QTest::mouseClick(buttonOf(document, QDialogButtonBox::Save), Qt::LeftButton);
            if (!said.contains(folder)) failed << "the box said: " + said;
            if (!document->isVisible() || document->editor()->toPlainText() != line)
                failed << "the window did not keep the text";
            if (!document->refusal().contains(folder)) failed << "the window says: " + document->refusal();
            if (mended) {
                disk->makeRoom();
                QTest::mouseClick(buttonOf(document, QDialogButtonBox::Save), Qt::LeftButton);
            } else {
                onNext<QMessageBox>([](QMessageBox* message) {
                    if (message) QTest::mouseClick(message->button(QMessageBox::Discard), Qt::LeftButton);
                });
                QTest::keyClick(document->editor(), Qt::Key_Escape);
            }
            if (document->isVisible()) {
                failed << "the window stayed open: " + document->refusal();
                document->done(QDialog::Rejected);
            }
        });
        click(dialog, ctl::cmdDocuText);
        EXPECT_EQ(failed, QStringList());
        EXPECT_TRUE(dialogs().shown.isEmpty()) << dialogs().shown.value(0).prompt.toStdString();
        disk->makeRoom();
        EXPECT_EQ(stored(sql), mended ? line : QString());
        EXPECT_EQ(widget<QCheckBox>(dialog, ctl::chkDocu)->isChecked(), mended);
    }

    QString opened;
    onNext<devserver::windows::DocumentDialog>([&](devserver::windows::DocumentDialog* document) {
        if (!document) return;
        opened = document->editor()->toPlainText();
        QTest::keyClick(document, Qt::Key_Escape);
    });
    click(dialog, ctl::cmdDocuText);
    EXPECT_EQ(opened, "Quantity in units.");
}

}  // namespace
