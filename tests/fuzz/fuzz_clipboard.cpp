// Arbitrary clipboard text against the paste. The reader must never crash and never accept a text
// whose check value does not match; the check value is then stamped, so that the fuzzer reaches the
// reader behind it. A text the reader takes is pasted under the demo form in the main window, on a
// temporary copy of the demo database: a paste that is refused shows one box and changes nothing, and
// one that is accepted is stored by the save and opened again as the same tree.
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTreeView>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "clipboard/mod_Clipboard_Paste.h"
#include "clipboard/mod_Clipboard_Xml.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/demo_fixture.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Save.h"
#include "platform/ProgramExit.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "support/DesignTreeDump.h"
#include "support/FakePlatform.h"
#include "support/InProcessFactory.h"
#include "support/TestDatabase.h"

namespace {

[[noreturn]] void fault(const char* what, const QStringList& detail = {}) {
    std::fprintf(stderr, "fuzz_clipboard: %s\n%s\n", what, qPrintable(detail.join('\n')));
    std::abort();
}

// Every box is answered OK and kept, so that a paste's refusal can be counted.
class AnsweringDialogs : public platform::Dialogs {
  public:
    int messageBox(const QString& prompt, int, const QString&) override {
        shown << prompt;
        return platform::Ok;
    }
    QString inputBox(const QString&, const QString&, const QString& defaultText) override {
        return defaultText;
    }
    void setStatusText(int, const QString&) override {}
    void setMousePointer(int pointer) override { pointer_ = pointer; }
    int mousePointer() const override { return pointer_; }
    QStringList shown;

  private:
    int pointer_ = 0;
};

// The main window on the demo form, opened again from an untouched database after every accepted
// paste, so that each input starts from the same form.
class DemoSession {
  public:
    explicit DemoSession(const TestDatabase& db) : db_(db) {
        gGLOB_ResetRunState();
        platform_ = fake::installFakePlatform();
        auto dialogs = std::make_unique<AnsweringDialogs>();
        dialogs_ = dialogs.get();
        platform::install(std::move(dialogs));
        platform::install(std::make_unique<InProcessFactory>(db_.path()));
        pristine_ = db_.path() + QStringLiteral(".pristine");
        if (!QFile::copy(db_.path(), pristine_)) fault("the demo database cannot be copied");
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString&, const QString&, const QString&) {
                if (kind != 4) messages << QStringLiteral("%1/%2").arg(kind).arg(code);
                return kind == 0 ? int(platform::Yes) : int(platform::Ok);
            });
        open();
    }

    // The text pasted under the form with the window's own keys, then saved and opened again.
    void roundTrip(const QString& text) {
        if (changed_) {
            close();
            for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(db_.path() + suffix);
            if (!QFile::copy(pristine_, db_.path())) fault("the demo database cannot be restored");
            open();
        }
        DesignTree& tree = window_->tree();
        tree.setSelected(tree.find(QStringLiteral("g_0")));
        const QStringList before = dump::designTree(tree) + records();
        platform_.clipboard->setText(text);
        clearShown();
        press(Qt::Key_V);
        const QStringList refusals = dialogs_->shown + messages;
        if (tree.count() + records().size() == before.size()) {
            if (refusals.size() != 1) fault("a refused paste shows not exactly one box", refusals);
            if (gbModified || dump::designTree(tree) + records() != before)
                fault("a refused paste changed the form");
            return;
        }
        changed_ = true;
        if (!refusals.isEmpty()) fault("an accepted paste showed a box", refusals);
        press(Qt::Key_S);
        if (gbModified) fault("the save did not store an accepted paste", dialogs_->shown + messages);
        const QStringList saved = dump::designTree(tree);
        close();
        clearShown();
        open();
        if (!dialogs_->shown.isEmpty() || !messages.isEmpty())
            fault("the stored paste does not open cleanly", dialogs_->shown + messages);
        const QStringList loaded = dump::designTree(window_->tree());
        if (loaded != saved) {
            QStringList differing;
            for (qsizetype i = 0; i < std::max(saved.size(), loaded.size()); ++i)
                if (saved.value(i) != loaded.value(i))
                    differing << QStringLiteral("saved:  ") + saved.value(i)
                              << QStringLiteral("loaded: ") + loaded.value(i);
            fault("the stored paste opens as another tree", differing);
        }
    }

    QStringList messages;

  private:
    // What the records hold beside the tree: the slots in use, the field order and the domains.
    static QStringList records() {
        int groups = 0, fields = 0;
        for (const GroupDefinition& g : gaGroups) groups += g.Grpi != -1;
        for (const FieldDefinition& f : gaFields) fields += f.lFieldId > 0;
        return {QStringLiteral("groups %1 fields %2 order %3 last %4 domains %5")
                    .arg(groups)
                    .arg(fields)
                    .arg(gaFieldOrder.size())
                    .arg(giNrOfFields)
                    .arg(giNrOfDomains)};
    }

    void open() {
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gCVR_ResetSaveState();
        gGLOB_ResetCoreState();
        window_ = std::make_unique<frm_Calvoro>();
        window_->show();
        gZINT_SetCommandLine(kDemoLine);
        try {
            window_->Form_Load();
        } catch (const platform::ProgramExit&) {
            fault("the demo form does not open", dialogs_->shown + messages);
        }
        QApplication::setActiveWindow(window_.get());
        window_->tvwGroups()->setFocus();
        QApplication::processEvents();
        changed_ = false;
    }
    void close() {
        window_.reset();
        gZINT_ResetState();
    }
    void press(Qt::Key key) {
        QTest::keyClick(window_->tvwGroups(), key, Qt::ControlModifier);
        QApplication::processEvents();
    }
    void clearShown() {
        dialogs_->shown.clear();
        messages.clear();
    }

    const TestDatabase& db_;
    QString pristine_;
    fake::Platform platform_{};
    AnsweringDialogs* dialogs_ = nullptr;
    std::unique_ptr<frm_Calvoro> window_;
    bool changed_ = false;
};

}  // namespace

// The window needs the widget application; the replay's main and libFuzzer's both call this first.
// Like the session, it is never destroyed: its end would destroy the window after Qt's own state.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* const app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The value check reads the column widths from the layouts, as after the start-up.
    static const bool registered = (gZGLOB_InitTableLayouts(), true);
    (void)registered;
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString why;
    const bool matched = mCLIP_CheckValueMatches(text);
    if (mCLIP_ParseClipboardText(text, why) != matched && !matched) std::abort();
    const qsizetype open = text.indexOf(QLatin1String("<cvr_id>"));
    const qsizetype close = text.indexOf(QLatin1String("</cvr_id>"));
    const std::optional<int64_t> expected = mCLIP_ExpectedCheckValue(text);
    if (open < 0 || close < open + 8 || !expected) return 0;
    text.replace(open + 8, close - open - 8, mCLIP_NumberText(*expected));
    if (!mCLIP_ParseClipboardText(text, why)) {
        if (why.isEmpty()) std::abort();
        return 0;
    }
    // The database goes with the program; the session never does: at exit some of Qt's own state
    // is gone before the statics of this file, and a window cannot be destroyed then.
    static const TestDatabase database;
    static DemoSession* const session = new DemoSession(database);
    session->roundTrip(text);
    return 0;
}
