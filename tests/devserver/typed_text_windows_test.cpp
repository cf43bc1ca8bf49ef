// A text a person types in one of the server's windows and saves while the database refuses the write:
// the window keeps it with the cause until the cause is mended and the text stored, or the person
// drops it. The write is refused for real: a read-only file as the unprivileged user, a full disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <functional>
#include <optional>

#include "engine/CreateDemo.h"
#include "engine/Engine.h"
#include "engine/Libraries.h"
#include "engine/Store.h"
#include "support/DatabaseFiles.h"
#include "support/RealConditions.h"
#include "windows/SessionDialogs.h"

using namespace devserver;

namespace {

using testsupport::setMode;

// A window of the server in which a person types a text that the server then writes.
struct TypedWindow {
    const char* what;
    QString call;
    QString stored;  // the query that reads the stored text back
};

const QList<TypedWindow> kWindows = {
    {"the technical documentation",
     R"(write.tech.doc("2","tc","dem","1100m0001","7.0 ","b ","dev ","tcdem001.qty"))",
     "SELECT txta FROM qxlmd150 WHERE rkey = 'dem1100m0001tcdem001.qty'"},
    {"a script's source", R"(ext.edit.script("tc","dem","1100m000"))",
     "SELECT srce FROM qxlmd230 WHERE cpac = 'tc' AND cmod = 'dem' AND cprs = '1100m000'"},
};

// What refuses the write, and what the refusal names and tells to do.
struct Cause {
    const char* what;
    bool fullDisk;
    QStringList readOnly;  // the files made read-only: the database file (""), or those beside it; else
                           // the refusal names the folder
    const char* says;
};

const QList<Cause> kCauses = {
    {"a database file that cannot be written", false, {""}, "Make it writable"},
    {"a log and a shared-memory index beside the file that cannot be written",
     false,
     {"-wal", "-shm"},
     "Make them writable"},
    {"a full disk", true, {}, "Free some space"},
};

QString storedText(const QString& path, const QString& sql) {
    return Store(path, Store::Access::Read).selectValue(sql).value_or(QString()).toString();
}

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

// What the person ends with once the write was refused: mends the cause and saves again, or drops the
// text (after saying once to keep it).
enum class PersonEnds { MendAndSave, Discard };

// The person in the window: types a line at the end of the text, saves, reads the refusal in its box,
// and ends as told. What went wrong is said in the answer: the window runs in the forked child.
QStringList person(windows::DocumentDialog* dialog, const QString& line, const QString& named,
                   const QString& says, PersonEnds ending, const std::function<void()>& mend) {
    QStringList failed;
    if (!dialog) return {"no document window opened"};
    QPlainTextEdit* editor = dialog->editor();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, line);
    const QString typed = editor->toPlainText();

    QString boxText;
    onNext<QMessageBox>([&](QMessageBox* message) {
        if (!message) return;
        boxText = message->text();
        QTest::mouseClick(message->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(buttonOf(dialog, QDialogButtonBox::Save), Qt::LeftButton);
    if (!boxText.contains(named)) failed << "the box said: " + boxText;
    if (!boxText.contains(says)) failed << "the box did not say \"" + says + "\": " + boxText;
    if (!dialog->isVisible()) failed << "the window closed on the refusal";
    if (editor->toPlainText() != typed) failed << "the window lost the text: " + editor->toPlainText();
    if (!dialog->refusalLabel()->isVisible() || !dialog->refusal().contains(named))
        failed << "the window does not show the cause: " + dialog->refusal();

    if (ending == PersonEnds::MendAndSave) {
        mend();
        onNext<QMessageBox>([](QMessageBox* box) {
            if (box) box->close();  // refused again: never left waiting
        });
        QTest::mouseClick(buttonOf(dialog, QDialogButtonBox::Save), Qt::LeftButton);
        if (dialog->isVisible()) {
            failed << "still refused once mended: " + dialog->refusal();
            dialog->done(QDialog::Rejected);  // never left waiting
        }
        return failed;
    }
    // Cancel asks first; keeping the text leaves the window as it was, discarding closes it.
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::Discard}) {
        QString asked;
        onNext<QMessageBox>([&, answer](QMessageBox* message) {
            if (!message) return;
            asked = message->text();
            QTest::mouseClick(message->button(answer), Qt::LeftButton);
        });
        QTest::mouseClick(buttonOf(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
        if (!asked.contains("not been stored")) failed << "Cancel did not ask: " + asked;
        const bool open = answer == QMessageBox::Cancel;
        if (dialog->isVisible() != open) failed << (open ? "kept, yet closed" : "discarded, yet open");
        if (open && editor->toPlainText() != typed) failed << "keeping lost the text";
    }
    if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    return failed;
}

}  // namespace

// Every window whose text the server writes, under every cause a person can mend: the refusal names
// what to mend and the window keeps the text; mended, the same window stores it and a read shows it;
// discarded on purpose, nothing is stored and the call answers as a cancel does.
TEST(TypedTextWindows, ARefusedTextStaysInItsWindowUntilStoredOrDiscarded) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const TypedWindow& window : kWindows) {
        for (const Cause& cause : kCauses) {
            for (const PersonEnds ending : {PersonEnds::MendAndSave, PersonEnds::Discard}) {
                SCOPED_TRACE(std::string(window.what) + ", " + cause.what +
                             (ending == PersonEnds::Discard ? ", discarded" : ", stored once mended"));
                QTemporaryDir temporary;
                std::optional<testsupport::SmallFileSystem> disk;
                if (cause.fullDisk) {
                    disk.emplace(8 << 20);
                    if (!disk->skipped().isEmpty()) GTEST_SKIP() << disk->skipped().toStdString();
                }
                const QString folder = (disk ? disk->path() : temporary.path()) + "/data";
                const QString path = folder + "/demo.db";
                ASSERT_TRUE(QDir().mkpath(folder));
                createDatabase(path);
                const QString before = storedText(path, window.stored);
                if (cause.readOnly.contains("-wal")) {
                    // A log that holds a write, with its index, as a killed server leaves them.
                    ASSERT_EQ(testsupport::leaveALabelInTheLog(path), QString());
                }
                ASSERT_TRUE(testsupport::giveToNobody(folder));
                setMode(temporary.path(), 0755);
                QStringList named;
                for (const QString& file : cause.readOnly) {
                    setMode(path + file, 0444);
                    named << path + file;
                }
                if (disk) {
                    ASSERT_TRUE(disk->fill());
                }
                const QString line = "A line typed by the person.";
                if (named.isEmpty()) named << folder;
                const auto mend = [&] {
                    if (disk) disk->makeRoom();
                    for (const QString& file : cause.readOnly) setMode(path + file, 0644);
                };

                const auto typeAndSave = [&]() -> QString {
                    testing::internal::CaptureStderr();
                    QStringList failed;
                    {
                        Engine engine(path, ServerOptions{.testMode = true, .headless = false});
                        onNext<windows::DocumentDialog>([&](windows::DocumentDialog* shown) {
                            failed << person(shown, line, named.join(" and "), cause.says, ending, mend);
                        });
                        const CallOutcome outcome = engine.execute(library::kExtInt, window.call);
                        if (outcome.zarnError != 0 || outcome.returnValue != "0")
                            failed << QStringLiteral("the call answered %1 %2")
                                          .arg(outcome.zarnError)
                                          .arg(outcome.returnValue);
                    }
                    testing::internal::GetCapturedStderr();
                    return failed.join("; ");
                };
                // In a child of its own, as nobody: the read-only file binds that user only.
                const testsupport::AsNobody ran = testsupport::runAsNobody(folder, typeAndSave);
                if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
                EXPECT_EQ(ran.failure, QString());
                if (disk) disk->makeRoom();
                const QString after = storedText(path, window.stored);
                if (ending == PersonEnds::MendAndSave) {
                    EXPECT_TRUE(after.endsWith(line)) << after.toStdString();
                    EXPECT_TRUE(after.startsWith(before.trimmed())) << after.toStdString();
                } else {
                    EXPECT_EQ(after, before);
                }
            }
        }
    }
}
