// The main window's menus, toolbar, shortcuts and keys, all built from the command table, and the
// one road by which every command runs.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeView>

#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "platform/ProgramExit.h"

namespace {

// Captions of the menus come from the label codes of these prefixes; separators carry none.
bool isLabelTag(const QString& tag) {
    static const QStringList prefixes{QStringLiteral("qz"), QStringLiteral("qx"), QStringLiteral("FS"),
                                      QStringLiteral("lm")};
    return prefixes.contains(tag.left(2));
}

constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;

int shiftBits(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? kShift : 0) | (modifiers & Qt::ControlModifier ? kCtrl : 0) |
           (modifiers & Qt::AltModifier ? kAlt : 0);
}

// The key as the window's key table names it: a digit key is the same key with or without Shift,
// whatever symbol the keyboard layout puts on it; both Enter keys are Enter.
int keyCodeOf(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Enter) return Qt::Key_Return;
    if ((event.modifiers() & Qt::ShiftModifier) && key == Qt::Key_AsciiCircum) return Qt::Key_6;
    return key;
}

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

// Sees every key pressed anywhere in the main window before the focused control does.
class CalvoroKeyFilter : public QObject {
  public:
    CalvoroKeyFilter(frm_Calvoro& window, std::function<bool(QKeyEvent&)> handle)
        : QObject(&window), window_(window), handle_(std::move(handle)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &window_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A modifier pressed alone is no key of the window's table.
        if (isModifierKey(key->key())) return false;
        // A key the focused control leaves passes on to its parents; the window handles it once.
        const bool passedOn = key == last_ && key->timestamp() == lastTime_ && lastWidget_ &&
                              widget != lastWidget_ && widget->isAncestorOf(lastWidget_);
        last_ = key;
        lastTime_ = key->timestamp();
        lastWidget_ = widget;
        if (passedOn) return false;
        return handle_(*key);
    }

  private:
    frm_Calvoro& window_;
    std::function<bool(QKeyEvent&)> handle_;
    const QKeyEvent* last_ = nullptr;
    quint64 lastTime_ = 0;
    QPointer<QWidget> lastWidget_;
};

// An open window of another unit, found by its name: the property window and the preview take the
// focus while they are open.
QWidget* openWindowNamed(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

void focusWindow(QWidget* w) {
    w->activateWindow();
    w->raise();
    w->setFocus();
}

}  // namespace

// --- the rows ------------------------------------------------------------------------------------

frm_Calvoro::CommandEntry* frm_Calvoro::entry(const QString& name) {
    const auto it = commandIndex_.constFind(name);
    return it == commandIndex_.constEnd() ? nullptr : &commands_[*it];
}

const frm_Calvoro::CommandEntry* frm_Calvoro::entry(const QString& name) const {
    const auto it = commandIndex_.constFind(name);
    return it == commandIndex_.constEnd() ? nullptr : &commands_[*it];
}

CalvoroCommand& frm_Calvoro::command(const QString& name) {
    CommandEntry* e = entry(name);
    if (!e) throw std::out_of_range("no command " + name.toStdString());
    return e->command;
}

QAction* frm_Calvoro::item(const QString& name) const {
    const CommandEntry* e = entry(name);
    return e ? e->item : nullptr;
}

QAction* frm_Calvoro::button(const QString& key) const {
    const CommandEntry* e = entry(key);
    return e ? e->button : nullptr;
}

QMenu* frm_Calvoro::menu(const QString& name) const {
    const CommandEntry* e = entry(name);
    return e ? e->menu : nullptr;
}

QStringList frm_Calvoro::buttonKeys() const {
    return buttonOrder_;
}

// A menu counts as built when one of the items below it is.
bool frm_Calvoro::isBuilt(const CommandEntry& e) const {
    if (e.command.kind != CommandKind::Menu) return bool(e.command.handler);
    for (const CommandEntry& child : commands_)
        if (child.command.parent == e.command.name && child.command.kind != CommandKind::Separator &&
            isBuilt(child))
            return true;
    return false;
}

void frm_Calvoro::applyState(CommandEntry& e) {
    const bool built = isBuilt(e);
    if (e.item) e.item->setEnabled(e.itemOn && built);
    if (e.button) e.button->setEnabled(e.buttonOn && built);
}

void frm_Calvoro::mApplyCommandStates() {
    for (CommandEntry& e : commands_) applyState(e);
}

bool frm_Calvoro::mbItemOnByRules(const QString& name) const {
    const CommandEntry* e = entry(name);
    return e && e->itemOn;
}

bool frm_Calvoro::mbButtonOnByRules(const QString& name) const {
    const CommandEntry* e = entry(name);
    return e && e->buttonOn;
}

QString frm_Calvoro::caption(const QString& name) const {
    const CommandEntry* e = entry(name);
    return e ? e->caption : QString();
}

void frm_Calvoro::mSetItemEnabled(const QString& name, bool enabled) {
    CommandEntry* e = entry(name);
    if (!e) return;
    e->itemOn = enabled;
    applyState(*e);
    // A menu above follows whether anything below it can run.
    if (CommandEntry* parent = entry(e->command.parent)) applyState(*parent);
}

void frm_Calvoro::setButton(const QString& key, bool enabled) {
    CommandEntry* e = entry(key);
    if (!e || !e->button) return;
    e->buttonOn = enabled;
    applyState(*e);
}

void frm_Calvoro::mSetItemAndButtonEnabled(const QString& name, bool enabled) {
    mSetItemEnabled(name, enabled);
    setButton(name, enabled);
}

// --- menus and toolbar --------------------------------------------------------------------------

void frm_Calvoro::buildMenus() {
    commands_.reserve(gCVR_CommandTable().size());
    for (const CalvoroCommand& command : gCVR_CommandTable()) {
        commandIndex_.insert(command.name, commands_.size());
        commands_.push_back(CommandEntry{command});
    }
    for (CommandEntry& e : commands_) {
        const CalvoroCommand& c = e.command;
        QMenu* parent = c.parent.isEmpty() ? nullptr : menu(c.parent);
        e.caption = c.labelCode;
        switch (c.kind) {
            case CommandKind::Menu: {
                e.menu = parent ? parent->addMenu(c.labelCode) : menuBar()->addMenu(c.labelCode);
                e.menu->setObjectName(c.name);
                e.item = e.menu->menuAction();
                if (c.handler) {
                    const QString name = c.name;
                    connect(e.menu, &QMenu::aboutToShow, this,
                            [this, name] { platform::runGuarded([&] { command(name).handler(*this); }); });
                }
                break;
            }
            case CommandKind::Item: {
                e.item = parent->addAction(c.labelCode);
                e.item->setCheckable(c.checkable);
                e.item->setChecked(c.checkable);
                const QString name = c.name;
                connect(e.item, &QAction::triggered, this,
                        [this, name] { mbRunCommand(name, CommandWay::Menu); });
                break;
            }
            case CommandKind::Separator:
                parent->addSeparator()->setObjectName(c.name);
                break;
            case CommandKind::Key:
                break;
        }
        if (e.item) {
            e.item->setObjectName(c.name);
            e.item->setVisible(!c.hidden);
            showCaption(e);
        }
    }
}

// The shortcut is shown beside the caption; the window's key filter runs it, so that the command
// decides at that moment whether it may run.
void frm_Calvoro::showCaption(CommandEntry& e) {
    if (e.menu) {
        e.menu->setTitle(e.caption);
        return;
    }
    if (!e.item) return;
    const QString shortcut = e.command.shortcut.toString(QKeySequence::NativeText);
    e.item->setText(shortcut.isEmpty() ? e.caption : e.caption + QLatin1Char('\t') + shortcut);
}

void frm_Calvoro::buildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Toolbar1"));
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setMovable(false);
    std::vector<CommandEntry*> placed;
    for (CommandEntry& e : commands_)
        if (e.command.toolbarSlot > 0) placed.push_back(&e);
    std::sort(placed.begin(), placed.end(), [](const CommandEntry* a, const CommandEntry* b) {
        return a->command.toolbarSlot < b->command.toolbarSlot;
    });
    for (CommandEntry* e : placed) {
        const QString key = e->command.name;
        if (e->command.separatorBefore) toolbar_->addSeparator();
        e->button = toolbar_->addAction(imageOf(e->command.image), key);
        e->button->setObjectName(QStringLiteral("btn_") + key);
        buttonOrder_.append(key);
        connect(e->button, &QAction::triggered, this, [this, key] {
            mbRunCommand(key, CommandWay::Toolbar);
            if (key != QLatin1String("mnuEProperties") && tvwGroups_->isEnabled()) tvwGroups_->setFocus();
        });
    }
}

// --- running a command ----------------------------------------------------------------------------

bool frm_Calvoro::menusAboveOn(const CommandEntry& e) const {
    for (const CommandEntry* up = entry(e.command.parent); up; up = entry(up->command.parent))
        if (!up->item || !up->item->isEnabled()) return false;
    return true;
}

bool frm_Calvoro::mbCommandMayRun(const QString& name, CommandWay way) {
    CommandEntry* e = entry(name);
    if (!e || e->command.kind == CommandKind::Separator || !isBuilt(*e)) return false;
    // Cut, copy and paste depend on the selection and the clipboard of this moment; a key of the tree
    // has just opened the Edit menu's rule itself.
    if (e->command.enabling == Enabling::EditMenu && way != CommandWay::Key) mEditMenuOpening();
    if (way == CommandWay::Toolbar) return e->button && e->button->isEnabled() && toolbar_->isEnabled();
    if (e->command.kind == CommandKind::Key) return tvwGroups_->isEnabled();
    return e->item && e->item->isEnabled() && e->item->isVisible() && menusAboveOn(*e);
}

bool frm_Calvoro::mbRunCommand(const QString& name, CommandWay way) {
    bool ran = false;
    platform::runGuarded([&] {
        if (!mbCommandMayRun(name, way)) return;
        // In read-only mode the save-and-exit button ends the session without a save.
        QString run = name;
        if (way == CommandWay::Toolbar && name == QLatin1String("mnuFSaveExit") &&
            gsAccessMode == QLatin1String("r"))
            run = QStringLiteral("mnuFExit");
        CommandEntry* e = entry(run);
        if (!e || !e->command.handler) return;
        ran = true;
        e->command.handler(*this);
    });
    return ran;
}

bool frm_Calvoro::runShortcut(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(event.key())));
    for (const CommandEntry& e : commands_) {
        if (e.command.shortcut.isEmpty() || e.command.shortcut != pressed) continue;
        return mbRunCommand(e.command.name, CommandWay::Shortcut);
    }
    return false;
}

bool frm_Calvoro::isCopyKey(const QKeyEvent& event) const {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(event.key())));
    return pressed == entry(QStringLiteral("mnuECopy"))->command.shortcut ||
           pressed == QKeySequence(Qt::CTRL | Qt::Key_Insert);
}

void frm_Calvoro::mEditMenuOpening() {
    if (const CommandHandler& opening = command(QStringLiteral("mnuEdit")).handler) opening(*this);
}

// --- captions ------------------------------------------------------------------------------------

bool frm_Calvoro::mbHasAccelerator(const QString& sText) {
    const qsizetype amp = sText.indexOf(QLatin1Char('&'));
    return amp >= 0 && amp < sText.size() - 1;
}

void frm_Calvoro::mInitializeLablesCVR() {
    gGLOB_WriteLog(QStringLiteral("mInitializeLablesCVR"));
    for (CommandEntry& e : commands_) {
        if (!e.item || !isLabelTag(e.command.labelCode)) continue;
        QString caption = gCVR_Services().getLabel(e.command.labelCode);
        if (!mbHasAccelerator(caption)) caption.prepend(QLatin1Char('&'));
        e.caption = caption;
        showCaption(e);
    }
    auto caption = [this](const char* name) { return entry(QString::fromLatin1(name))->caption; };
    for (const QString& key : buttonOrder_) {
        QString tip;
        if (key == QLatin1String("mnuFSaveExit"))
            tip = caption(gsAccessMode == QLatin1String("r") ? "mnuFExit" : "mnuFSaveExit");
        else if (key == QLatin1String("mnuEInsertGroup") || key == QLatin1String("mnuEInsertField") ||
                 key == QLatin1String("mnuInsertPicture"))
            tip = caption("mnuInsert") + QLatin1Char(' ') + entry(key)->caption;
        else if (key == QLatin1String("mnuHContents"))
            tip = caption("mnuHelp");
        else
            tip = entry(key)->caption;
        button(key)->setToolTip(tip);
    }
    gGLOB_WriteLog(QStringLiteral("mInitializeLablesCVR Finished"));
}

void frm_Calvoro::EasterEgg() {
    static const QStringList lines{QStringLiteral("Calvoro"),
                                   QStringLiteral("Thanks to everyone who drew a form with it"),
                                   QString(),
                                   QStringLiteral("and to those who tested it"),
                                   QString(),
                                   QStringLiteral("and kept the server running")};
    for (int i = 0; i < buttonOrder_.size(); ++i)
        button(buttonOrder_[i])->setToolTip(lines.value(i % lines.size()));
}

// --- focus and keys ------------------------------------------------------------------------------

void frm_Calvoro::installKeyFilter() {
    keyFilter_ = new CalvoroKeyFilter(*this, [this](QKeyEvent& event) {
        if (runShortcut(event)) return true;
        bool taken = false;
        platform::runGuarded(
            [&] { taken = Form_KeyDown(keyCodeOf(event), shiftBits(event.modifiers())) == 0; });
        // Copying is the window's command: where it may not run (the form root), the tree must not
        // put the node's text on the clipboard by itself over a copied structure.
        return taken || isCopyKey(event);
    });
    qApp->installEventFilter(keyFilter_);
}

bool frm_Calvoro::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::StatusTip:
            // Hovering a menu item must not replace the status text of the first panel.
            return true;
        case QEvent::WindowActivate:
            QMainWindow::event(event);
            platform::runGuarded([this] { Form_GotFocus(); });
            return true;
        default:
            return QMainWindow::event(event);
    }
}

void frm_Calvoro::Form_GotFocus() {
    if (gbPropertiesLoaded && !gbMessageShowing) mFocusProperties();
    if (gbPreviewOpen) {
        if (QWidget* preview = openWindowNamed("frm_Preview")) focusWindow(preview);
    }
}

int frm_Calvoro::Form_KeyDown(int keyCode, int shift) {
    if (properties_ && properties_->isShown()) {
        mFocusProperties();
        return keyCode;
    }
    if (QApplication::focusWidget() != tvwGroups_) return keyCode;
    auto enabled = [this](const char* name) { return item(QString::fromLatin1(name))->isEnabled(); };
    auto run = [this](const char* name) { return mbRunCommand(QString::fromLatin1(name), CommandWay::Key); };
    int result = keyCode;
    if (keyCode == Qt::Key_F5 && shift == 0) {
        mRefreshNodeTexts(true, true);
        mRefreshNodeTexts(false, true);
        return result;
    }
    if (shift & kShift) {
        mEditMenuOpening();
        if (keyCode == Qt::Key_6) {
            run("cvrDebugView");
            result = 0;
        } else if (keyCode == Qt::Key_Insert && enabled("mnuEPaste")) {
            run("mnuEPaste");
            result = 0;
        } else if (keyCode == Qt::Key_Delete && enabled("mnuECut")) {
            run("mnuECut");
            result = 0;
        } else if (keyCode == Qt::Key_F10 && tree_.dropHighlight()) {
            mSetCommandState();
            QMenu* edit = menu(QStringLiteral("mnuEdit"));
            edit->setDefaultAction(item(QStringLiteral("mnuEProperties")));
            edit->popup(QCursor::pos());
        }
    } else if (shift & kCtrl) {
        mEditMenuOpening();
        if (keyCode == Qt::Key_Insert && enabled("mnuECopy")) {
            run("mnuECopy");
            result = 0;
        }
    } else if (shift & kAlt) {
        if (tree_.selected() && keyCode == Qt::Key_Return) {
            if (enabled("mnuEProperties")) run("mnuEProperties");
        } else if (tree_.selected() && enabled("mnuMove")) {
            static const QHash<int, const char*> moves{{Qt::Key_Up, "mnuMUp"},
                                                       {Qt::Key_Down, "mnuMDown"},
                                                       {Qt::Key_Left, "mnuMLeft"},
                                                       {Qt::Key_Right, "mnuMRight"}};
            if (const char* name = moves.value(keyCode, nullptr)) {
                if (enabled(name)) run(name);
                result = 0;
            }
        }
    }
    if (tvwGroups_->isEnabled() && QApplication::focusWidget() != tvwGroups_) tvwGroups_->setFocus();
    return result;
}
