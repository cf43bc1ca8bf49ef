// What a user types in the server's window from the property window, while the server's database sits
// on a disk that is really full: the editor's window and the server's window keep the text with the
// cause until the disk has room and the text is stored, and no other box blames something else. So do
// the property window's boxes for a new label.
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
#include "properties_key.h"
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
    PropertiesDialog* openProperties(const QString& key) { return pressPropertiesKey(*window, key); }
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

// A label code the server does not know, typed after a search for its description found nothing,
// for a field, a group and a picture: the window asks to create the label, and the database refuses it for
// a full disk. The box names the disk's folder; the code and the description stay in their boxes with
// the focus in the code box, and nothing is stored. Once the disk has room, the user's next try
// creates the label without typing anything again: leaving the code box again, or OK. A fresh read
// from the database then finds the label with the description the user typed.
TEST_F(TypedTextWindowTest, ALabelTheDatabaseRefusesKeepsItsCodeAndDescriptionForTheNextTry) {
    struct Case {
        const char* what;
        QString node;
        int tab;  // the field's label page, or 0 for a window of one page
        props::ControlId search, searchButton, code, elsewhere, description;
        QString label;
        bool retryByOk;
    };
    const Case cases[] = {
        {"field, left again", fieldKey("tcdem001.dsca"), 2, ctl::txtLabelSearchString, ctl::cmdLabelSearch,
         ctl::txtLabelCode, ctl::txtLabelLengthSO, ctl::lblLabelDescSOText, "tc.fld.left", false},
        {"field, OK", fieldKey("tcdem001.dsca"), 2, ctl::txtLabelSearchString, ctl::cmdLabelSearch,
         ctl::txtLabelCode, ctl::txtLabelLengthSO, ctl::lblLabelDescSOText, "tc.fld.ok", true},
        {"group, left again", "g_2", 0, ctl::txtLabelSearchGroups, ctl::cmdLabelSearchGroups,
         ctl::txtGroupLabelCode, ctl::chkCheckOnBox, ctl::lblGroupFrameDescText, "tc.grp.left", false},
        {"group, OK", "g_2", 0, ctl::txtLabelSearchGroups, ctl::cmdLabelSearchGroups, ctl::txtGroupLabelCode,
         ctl::chkCheckOnBox, ctl::lblGroupFrameDescText, "tc.grp.ok", true},
        {"picture, left again", "p_20", 0, ctl::txtLabelSearchPict, ctl::cmdLabelSearchPict,
         ctl::txtLabelCodePict, ctl::chkSingleOccPict, ctl::lblLabelDescTextPict, "tc.pic.left", false},
    };
    const auto focusName = [](PropertiesDialog* dialog) {
        QWidget* w = QApplication::focusWidget();
        while (w && w != dialog && w->objectName().isEmpty()) w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    const auto appliedCode = [](const QString& node) {
        for (const FieldDefinition& f : gaFields)
            if (f.sNodeKey == node) return f.sLabelCode.trimmed();
        for (const GroupDefinition& g : gaGroups)
            if (g.sNodeKey == node) return g.sLabelCode.trimmed();
        return QString();
    };
    const auto appliedMultiOccText = [](const QString& node) {
        for (const FieldDefinition& f : gaFields)
            if (f.sNodeKey == node) return f.sLabelDescMO.trimmed();
        return QString();
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const QString description = QString("Typed for %1").arg(row.label);
        const QString sql = "SELECT \"desc\" FROM qxlmd140 WHERE clab = '" + row.label + "'";
        ASSERT_EQ(stored(sql), "");
        PropertiesDialog* dialog = openProperties(row.node);
        ASSERT_TRUE(dialog);
        if (row.tab)
            QTest::mouseClick(dialog->tabBar(), Qt::LeftButton, {},
                              dialog->tabBar()->tabRect(row.tab - 1).center());
        auto* search = widget<QLineEdit>(dialog, row.search);
        auto* code = widget<QLineEdit>(dialog, row.code);
        ASSERT_TRUE(search && code && search->isVisible() && code->isVisible());
        ASSERT_TRUE(widget(dialog, row.elsewhere)->isEnabled());
        dialogs().verifyAllShown();

        click(dialog, row.search);
        QTest::keyClicks(search, description);
        dialogs().expectBoxContaining(description, platform::Ok);  // no label has that description
        click(dialog, row.searchButton);
        dialogs().verifyAllShown();
        ASSERT_EQ(focusName(dialog), row.code);
        QTest::keyClicks(code, row.label);

        ASSERT_TRUE(disk->fill());
        dialogs().expectBoxContaining(row.label, platform::Yes);  // create it?
        dialogs().expectBoxContaining(folder, platform::Ok);      // the disk is full
        click(dialog, row.elsewhere);
        dialogs().verifyAllShown();
        EXPECT_EQ(code->text(), row.label);
        EXPECT_EQ(search->text(), description);
        EXPECT_EQ(focusName(dialog), row.code);
        EXPECT_TRUE(dialog->isVisible());
        disk->makeRoom();
        EXPECT_EQ(stored(sql), "");

        dialogs().expectBoxContaining(row.label, platform::Yes);
        click(dialog, row.retryByOk ? ctl::cmdOk : row.elsewhere);
        dialogs().verifyAllShown();
        EXPECT_EQ(stored(sql).trimmed(), description);
        if (!row.retryByOk) {
            EXPECT_EQ(widget<QLabel>(dialog, row.description)->text(), description);
            EXPECT_EQ(code->text(), row.label);
            click(dialog, ctl::cmdOk);
        }
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(appliedCode(row.node), row.label);
        // The new label has the size its text needs only: that one variant answers the field's
        // multi-occurrence size too, as the load answers it.
        if (row.tab) {
            EXPECT_EQ(appliedMultiOccText(row.node), description);
        }
    }
}

// A picture label the database refuses for a full disk, and the window left with Cancel: the next
// picture the user opens starts afresh. Its search box is empty; a description typed there and left
// without a search is dropped, as on any node; and a code the server does not know is told as unknown,
// not offered to be created with a description typed for the other picture.
TEST_F(TypedTextWindowTest, APictureLabelRefusedIsNotCarriedToTheNextPicture) {
    const QString refusedLabel = "tc.pic.refused";
    const QString refusedDescription = "Typed for the first picture";
    PropertiesDialog* dialog = openProperties("p_20");
    ASSERT_TRUE(dialog);
    auto* search = widget<QLineEdit>(dialog, ctl::txtLabelSearchPict);
    auto* code = widget<QLineEdit>(dialog, ctl::txtLabelCodePict);
    ASSERT_TRUE(search && code);
    click(dialog, ctl::txtLabelSearchPict);
    QTest::keyClicks(search, refusedDescription);
    dialogs().expectBoxContaining(refusedDescription, platform::Ok);  // no label has that description
    click(dialog, ctl::cmdLabelSearchPict);
    QTest::keyClicks(code, refusedLabel);
    ASSERT_TRUE(disk->fill());
    dialogs().expectBoxContaining(refusedLabel, platform::Yes);  // create it?
    dialogs().expectBoxContaining(folder, platform::Ok);         // the disk is full
    click(dialog, ctl::chkSingleOccPict);
    dialogs().verifyAllShown();
    ASSERT_EQ(search->text(), refusedDescription);  // kept for a next try on this picture
    click(dialog, ctl::cmdCancel);
    ASSERT_FALSE(dialog->isVisible());
    disk->makeRoom();

    dialog = openProperties("p_21");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(search->text(), "") << "the other picture's description is shown";
    click(dialog, ctl::txtLabelSearchPict);
    QTest::keyClicks(search, "Left without a search");
    click(dialog, ctl::chkSingleOccPict);
    EXPECT_EQ(search->text(), "") << "a description left without a search is kept";

    const QString unknown = "tc.pic.unknown";
    const qsizetype boxesBefore = dialogs().shown.size();
    click(dialog, ctl::txtLabelCodePict);
    code->selectAll();
    QTest::keyClicks(code, unknown);
    dialogs().expectBoxContaining(unknown, platform::Ok);  // not found
    click(dialog, ctl::chkSingleOccPict);
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), boxesBefore + 1);
    EXPECT_FALSE(dialogs().shown.last().prompt.contains("Left without a search") ||
                 dialogs().shown.last().prompt.contains(refusedDescription))
        << dialogs().shown.last().prompt.toStdString();
    EXPECT_EQ(code->text(), "") << "an unknown code is not kept";
    click(dialog, ctl::cmdCancel);
    EXPECT_EQ(
        stored("SELECT count(*) FROM qxlmd140 WHERE clab IN ('" + refusedLabel + "', '" + unknown + "')"),
        "0");
}

}  // namespace
