/*
 * Holds the window's control table and turns each write into notifications. A setter finds its
 * control through index_, and where it compares old with new, an equal value ends the call, which
 * also stops handlers that write back the same value from looping. A real change is stored first,
 * then reported to the view through onChanged, and only then do text, value and selection changes
 * raise the window's reaction, so a handler reads finished state. The focus lives in active_ and
 * moves through its own callbacks. define has to run before the other calls, since lookups depend
 * on its table.
 */
#include "properties/PropertyControls.h"
#include "properties/PropertyControlIds.h"

#include "core/mod_Global_Log.h"

namespace props {

// index_ stores positions in controls_, which stay right because no other method adds, removes or
// reorders controls. If two rows share a name, the later one is found by lookups.
void PropertyControls::define(std::vector<Control> controls) {
    controls_ = std::move(controls);
    index_.clear();
    for (int i = 0; i < int(controls_.size()); ++i) index_.insert(controls_[size_t(i)].name, i);
    active_ = ControlId(QString());
}

const Control& PropertyControls::operator[](const ControlId& name) const {
    const auto it = index_.constFind(name);
    if (it != index_.constEnd()) return controls_[size_t(*it)];
    gGLOB_WriteLog(QStringLiteral("The property window has no control ") + name.name());
    return scratch_;
}

// The scratch control is reset on each miss, so values written under one unknown name do not show
// up under the next.
Control& PropertyControls::at(const QString& name) {
    const auto it = index_.constFind(name);
    if (it != index_.constEnd()) return controls_[size_t(*it)];
    gGLOB_WriteLog(QStringLiteral("The property window has no control ") + name);
    scratch_ = Control{};
    return scratch_;
}

void PropertyControls::setText(const ControlId& name, const QString& text) {
    Control& c = at(name);
    if (c.kind == Kind::List) {
        // A list accepts only its items: the text chooses the first item that shows it.
        for (int i = 0; i < c.items.size(); ++i)
            if (c.items[i].text == text) return setListIndex(name, i);
        // Text that no item shows is dropped: the list keeps its selection and its text, and
        // nothing is raised.
        return;
    }
    if (c.text == text) return;
    c.text = text;
    changed(c, Part::Text);
    // The selection follows the text without a Click: the first item with the same text, or -1
    // when none matches. It is settled before Change is raised, so the handler sees text and index
    // agree.
    if (c.kind == Kind::Combo) {
        int match = -1;
        for (int i = 0; i < c.items.size() && match < 0; ++i)
            if (c.items[i].text == text) match = i;
        if (c.listIndex != match) {
            c.listIndex = match;
            changed(c, Part::ListIndex);
        }
    }
    if (c.kind == Kind::TextBox || c.kind == Kind::Combo) react(name, Reaction::Change);
}

void PropertyControls::setCaption(const ControlId& name, const QString& caption) {
    Control& c = at(name);
    if (c.text == caption) return;
    c.text = caption;
    changed(c, Part::Text);
}

void PropertyControls::setComboText(const ControlId& name, const QString& text) {
    setCaption(name, text);
}

// For an option, any nonzero value counts as 1. Setting it to 0 releases it without a reaction and
// chooses no other, so a container may be left with none chosen.
void PropertyControls::setValue(const ControlId& name, int value) {
    Control& c = at(name);
    if (c.kind == Kind::Option) {
        const int v = value != 0 ? 1 : 0;
        if (c.value == v) return;
        c.value = v;
        changed(c, Part::Value);
        if (v == 0) return;
        // Choosing an option releases the other options of its container.
        for (Control& other : controls_) {
            // The siblings are released silently and before the Click, so the handler finds
            // exactly one option chosen in the container.
            if (&other == &c || other.kind != Kind::Option || other.container != c.container ||
                other.value == 0)
                continue;
            other.value = 0;
            changed(other, Part::Value);
        }
        react(name, Reaction::Click);
        return;
    }
    if (c.value == value) return;
    c.value = value;
    changed(c, Part::Value);
    if (c.kind == Kind::CheckBox) react(name, Reaction::Click);
}

// An index outside the items counts as no selection: 5 in a list of three items becomes -1.
// Deselecting raises no Click; it empties the text of a list, while a combo keeps what it shows.
void PropertyControls::setListIndex(const ControlId& name, int index) {
    Control& c = at(name);
    if (index < -1 || index >= c.items.size()) index = -1;
    if (c.listIndex == index) return;
    c.listIndex = index;
    changed(c, Part::ListIndex);
    const QString text = index >= 0 ? c.items[index].text : QString();
    if (c.text != text && (index >= 0 || c.kind == Kind::List)) {
        c.text = text;
        changed(c, Part::Text);
    }
    if (index >= 0) react(name, Reaction::Click);
}

// Tabs count from 1 and listIndex from 0, so tab 3 is stored as 2. Unlike setListIndex, a tab out
// of range is ignored and the current one stays.
void PropertyControls::setSelectedTab(int tab) {
    Control& c = at(ctl::tabProperties);
    const int index = tab - 1;
    if (index < 0 || index >= c.items.size() || c.listIndex == index) return;
    c.listIndex = index;
    changed(c, Part::ListIndex);
}

int PropertyControls::selectedTab() const {
    return (*this)[ctl::tabProperties].listIndex + 1;
}

void PropertyControls::setEnabled(const ControlId& name, bool enabled) {
    Control& c = at(name);
    if (c.enabled == enabled) return;
    c.enabled = enabled;
    changed(c, Part::Enabled);
}

void PropertyControls::setVisible(const ControlId& name, bool visible) {
    Control& c = at(name);
    if (c.visible == visible) return;
    c.visible = visible;
    changed(c, Part::Visible);
}

void PropertyControls::setTabStop(const ControlId& name, bool tabStop) {
    Control& c = at(name);
    if (c.tabStop == tabStop) return;
    c.tabStop = tabStop;
    changed(c, Part::TabStop);
}

void PropertyControls::setTag(const ControlId& name, const QString& tag) {
    at(name).tag = tag;
}

void PropertyControls::setGeometry(const ControlId& name, int left, int top, int width, int height) {
    Control& c = at(name);
    if (c.left == left && c.top == top && c.width == width && c.height == height) return;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    changed(c, Part::Geometry);
}

void PropertyControls::setTop(const ControlId& name, int top) {
    const Control& c = (*this)[name];
    setGeometry(name, c.left, top, c.width, c.height);
}

// The view is told even when the file name is unchanged.
void PropertyControls::setPicture(const ControlId& name, const QString& file) {
    Control& c = at(name);
    c.picture = file;
    changed(c, Part::Picture);
}

void PropertyControls::setStretch(const ControlId& name, bool stretch) {
    Control& c = at(name);
    if (c.stretch == stretch) return;
    c.stretch = stretch;
    changed(c, Part::Picture);
}

void PropertyControls::setMousePointer(const ControlId& name, int pointer) {
    at(name).mousePointer = pointer;
}

void PropertyControls::clearItems(const ControlId& name) {
    Control& c = at(name);
    if (c.items.isEmpty() && c.listIndex == -1) return;
    c.items.clear();
    c.listIndex = -1;
    if (c.kind == Kind::List) c.text.clear();
    changed(c, Part::Items);
}

void PropertyControls::addItem(const ControlId& name, const QString& text, qint32 data) {
    Control& c = at(name);
    c.items.append(ListItem{text, data});
    changed(c, Part::Items);
}

void PropertyControls::removeItem(const ControlId& name, int index) {
    Control& c = at(name);
    if (index < 0 || index >= c.items.size()) return;
    c.items.removeAt(index);
    if (c.listIndex == index) {
        c.listIndex = -1;
        if (c.kind == Kind::List) c.text.clear();
    } else if (c.listIndex > index) {
        --c.listIndex;
    }
    changed(c, Part::Items);
}

// Climbs from container to container until it meets a page, then reads the single character after
// the bracket: "fraProperties(3)" gives 3. This works for one-digit pages only. The limit of eight
// steps ends the climb even if containers referred to each other in a circle.
int PropertyControls::pageOf(const ControlId& name) const {
    QString container = (*this)[name].container;
    for (int depth = 0; !container.isEmpty() && depth < 8; ++depth) {
        const Control& c = (*this)[ControlId(container)];
        if (c.kind == Kind::Page) return container.mid(container.indexOf(QLatin1Char('(')) + 1, 1).toInt();
        container = c.container;
    }
    return 0;
}

bool PropertyControls::isInside(const ControlId& name, const ControlId& container) const {
    QString above = (*this)[name].container;
    for (int depth = 0; !above.isEmpty() && depth < 8; ++depth) {
        if (above == container) return true;
        above = (*this)[ControlId(above)].container;
    }
    return false;
}

// active_ changes before the callbacks run, so a leave reaction may call moveFocus again. Going
// from A to B, if A's leave reaction returns the focus to A, the inner call runs B's leave and A's
// entry reaction; back in the outer call active_ is no longer B, and B's entry reaction is
// skipped.
void PropertyControls::moveFocus(const ControlId& name) {
    if (name == active_) return;
    const ControlId lost = active_;
    active_ = name;
    if (onFocusMoved) onFocusMoved(name);
    if (!lost.isEmpty() && onLostFocus) onLostFocus(lost, name);
    if (active_ == name && onGotFocus) onGotFocus(name);
}

}  // namespace props
