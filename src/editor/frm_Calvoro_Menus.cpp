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

CalvoroCommand& frm_Calvoro::command(Command c) {
    return entry(c).command;
}

QAction* frm_Calvoro::item(Command c) const {
    return entry(c).item;
}

QAction* frm_Calvoro::button(Command c) const {
    return entry(c).button;
}

QMenu* frm_Calvoro::menu(Command c) const {
    return entry(c).menu;
}

// A menu counts as built when one of the items below it is.
bool frm_Calvoro::isBuilt(const CommandEntry& e) const {
    if (e.command.kind != CommandKind::Menu) return bool(e.command.handler);
    for (const CommandEntry& child : commands_)
        if (child.command.parent == e.command.id && child.command.kind != CommandKind::Separator &&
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

bool frm_Calvoro::mbItemOnByRules(Command c) const {
    return entry(c).itemOn;
}

bool frm_Calvoro::mbButtonOnByRules(Command c) const {
    return entry(c).buttonOn;
}

QString frm_Calvoro::caption(Command c) const {
    return entry(c).caption;
}

void frm_Calvoro::mSetItemEnabled(Command c, bool enabled) {
    CommandEntry& e = entry(c);
    e.itemOn = enabled;
    applyState(e);
    // A menu above follows whether anything below it can run.
    if (e.command.parent) applyState(entry(*e.command.parent));
}

void frm_Calvoro::setButton(CommandId id, bool enabled) {
    CommandEntry& e = entry(id);
    if (!e.button) return;
    e.buttonOn = enabled;
    applyState(e);
}

void frm_Calvoro::mSetItemAndButtonEnabled(Command c, bool enabled) {
    mSetItemEnabled(c, enabled);
    setButton(c, enabled);
}

// --- menus and toolbar --------------------------------------------------------------------------

void frm_Calvoro::buildMenus() {
    commands_.reserve(gCVR_CommandTable().size());
    for (const CalvoroCommand& command : gCVR_CommandTable()) commands_.push_back(CommandEntry{command});
    for (CommandEntry& e : commands_) {
        const CalvoroCommand& c = e.command;
        const QString name = gCVR_CommandName(c.id);
        QMenu* parent = c.parent ? menu(*c.parent) : nullptr;
        e.caption = c.labelCode;
        switch (c.kind) {
            case CommandKind::Menu: {
                e.menu = parent ? parent->addMenu(c.labelCode) : menuBar()->addMenu(c.labelCode);
                e.menu->setObjectName(name);
                e.item = e.menu->menuAction();
                if (c.handler) {
                    const CommandId id = c.id;
                    connect(e.menu, &QMenu::aboutToShow, this,
                            [this, id] { platform::runGuarded([&] { command(id).handler(*this); }); });
                }
                break;
            }
            case CommandKind::Item: {
                e.item = parent->addAction(c.labelCode);
                e.item->setCheckable(c.checkable);
                e.item->setChecked(c.checkable);
                const CommandId id = c.id;
                connect(e.item, &QAction::triggered, this,
                        [this, id] { mbRunCommand(id, CommandWay::Menu); });
                break;
            }
            case CommandKind::Separator:
                parent->addSeparator()->setObjectName(name);
                break;
            case CommandKind::Key:
                break;
        }
        if (e.item) {
            e.item->setObjectName(name);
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
        const CommandId id = e->command.id;
        if (e->command.separatorBefore) toolbar_->addSeparator();
        const QString name = gCVR_CommandName(id);
        e->button = toolbar_->addAction(imageOf(e->command.image), name);
        e->button->setObjectName(QStringLiteral("btn_") + name);
        buttonOrder_.push_back(id);
        connect(e->button, &QAction::triggered, this, [this, id] {
            mbRunCommand(id, CommandWay::Toolbar);
            if (id != cmd::mnuEProperties && tvwGroups_->isEnabled()) tvwGroups_->setFocus();
        });
    }
}

// --- running a command ----------------------------------------------------------------------------

bool frm_Calvoro::menusAboveOn(const CommandEntry& e) const {
    for (std::optional<CommandId> up = e.command.parent; up; up = entry(*up).command.parent) {
        const QAction* above = entry(*up).item;
        if (!above || !above->isEnabled()) return false;
    }
    return true;
}

bool frm_Calvoro::mbCommandMayRun(Command c, CommandWay way) {
    CommandEntry& e = entry(c);
    if (e.command.kind == CommandKind::Separator || !isBuilt(e)) return false;
    // Cut, copy and paste depend on the selection and the clipboard of this moment; a key of the tree
    // has just opened the Edit menu's rule itself.
    if (e.command.enabling == Enabling::EditMenu && way != CommandWay::Key) mEditMenuOpening();
    if (way == CommandWay::Toolbar) return e.button && e.button->isEnabled() && toolbar_->isEnabled();
    if (e.command.kind == CommandKind::Key) return tvwGroups_->isEnabled();
    return e.item && e.item->isEnabled() && e.item->isVisible() && menusAboveOn(e);
}

bool frm_Calvoro::mbRunCommand(Command c, CommandWay way) {
    bool ran = false;
    platform::runGuarded([&] {
        if (!mbCommandMayRun(c, way)) return;
        // In read-only mode the save-and-exit button ends the session without a save.
        CommandId run = c;
        if (way == CommandWay::Toolbar && run == cmd::mnuFSaveExit && gsAccessMode == QLatin1String("r"))
            run = cmd::mnuFExit;
        const CommandEntry& e = entry(run);
        if (!e.command.handler) return;
        ran = true;
        e.command.handler(*this);
    });
    return ran;
}

namespace {

QKeySequence pressedKeys(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(event.key())));
}

}  // namespace

bool frm_Calvoro::runShortcut(const QKeyEvent& event, bool& matched) {
    const QKeySequence pressed = pressedKeys(event);
    for (const CommandEntry& e : commands_) {
        if (e.command.shortcut.isEmpty() || e.command.shortcut != pressed) continue;
        matched = true;
        return mbRunCommand(e.command.id, CommandWay::Shortcut);
    }
    return false;
}

const frm_Calvoro::CommandEntry* frm_Calvoro::treeKeyEntry(const QKeySequence& pressed) const {
    for (const CommandEntry& e : commands_)
        if (e.command.treeKeys.contains(pressed)) return &e;
    return nullptr;
}

void frm_Calvoro::mEditMenuOpening() {
    if (const CommandHandler& opening = command(cmd::mnuEdit).handler) opening(*this);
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
    for (const CommandId id : buttonOrder_) {
        QString tip;
        if (id == cmd::mnuFSaveExit)
            tip = caption(gsAccessMode == QLatin1String("r") ? cmd::mnuFExit : cmd::mnuFSaveExit);
        else if (entry(id).command.parent == cmd::mnuInsert)
            tip = caption(cmd::mnuInsert) + QLatin1Char(' ') + caption(id);
        else if (id == cmd::mnuHContents)
            tip = caption(cmd::mnuHelp);
        else
            tip = caption(id);
        button(id)->setToolTip(tip);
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
    for (size_t i = 0; i < buttonOrder_.size(); ++i)
        button(buttonOrder_[i])->setToolTip(lines.value(qsizetype(i) % lines.size()));
}

// --- focus and keys ------------------------------------------------------------------------------

void frm_Calvoro::installKeyFilter() {
    keyFilter_ = new CalvoroKeyFilter(*this, [this](QKeyEvent& event) {
        bool shortcut = false;
        if (runShortcut(event, shortcut)) return true;
        bool taken = false;
        platform::runGuarded(
            [&] { taken = Form_KeyDown(keyCodeOf(event), shiftBits(event.modifiers())) == 0; });
        // A shortcut that may not run now is taken all the same: the tree must not act on it by
        // itself (its own copy would put the root's text on the clipboard over a copied structure).
        return taken || shortcut;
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
    int result = keyCode;
    if (keyCode == Qt::Key_F5 && shift == 0) {
        mRefreshNodeTexts(true, true);
        mRefreshNodeTexts(false, true);
        return result;
    }
    // The command whose row lists the key as one of the tree's.
    const Qt::KeyboardModifiers modifiers = (shift & kShift ? Qt::ShiftModifier : Qt::NoModifier) |
                                            (shift & kCtrl ? Qt::ControlModifier : Qt::NoModifier) |
                                            (shift & kAlt ? Qt::AltModifier : Qt::NoModifier);
    const CommandEntry* keyed = treeKeyEntry(QKeySequence(QKeyCombination(modifiers, Qt::Key(keyCode))));
    const auto enabled = [](const CommandEntry* e) { return e->item && e->item->isEnabled(); };
    const auto run = [this](const CommandEntry* e) { mbRunCommand(e->command.id, CommandWay::Key); };
    if (shift & (kShift | kCtrl)) {
        // With Shift or Ctrl the Edit menu's rule runs first: cut, copy and paste follow the moment.
        mEditMenuOpening();
        if (keyed && keyed->command.kind == CommandKind::Key) {
            run(keyed);
            result = 0;
        } else if (keyed && keyed->command.parent == cmd::mnuEdit) {
            // Copy's key is kept from the tree even where copying may not run: the tree would put
            // the node's text on the clipboard by itself.
            if (enabled(keyed)) run(keyed);
            if (enabled(keyed) || keyed->command.id == cmd::mnuECopy) result = 0;
        } else if (keyCode == Qt::Key_F10 && (shift & kShift) && tree_.dropHighlight()) {
            mSetCommandState();
            QMenu* edit = menu(cmd::mnuEdit);
            edit->setDefaultAction(item(cmd::mnuEProperties));
            edit->popup(QCursor::pos());
        }
    } else if ((shift & kAlt) && tree_.selected() && keyed) {
        // With Alt the keys act on the selected node: the properties, and the moves while the Move
        // menu is on (the key is then the window's, whether this move may run or not).
        if (!keyed->command.parent || *keyed->command.parent == cmd::mnuEdit) {
            if (enabled(keyed)) run(keyed);
        } else if (enabled(&entry(*keyed->command.parent))) {
            if (enabled(keyed)) run(keyed);
            result = 0;
        }
    }
    if (tvwGroups_->isEnabled() && QApplication::focusWidget() != tvwGroups_) tvwGroups_->setFocus();
    return result;
}
