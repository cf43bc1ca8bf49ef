#pragma once
// The state of the property window's controls, kept apart from the widgets that show it: every
// input, caption, list and button by its control name, with its value, enabled and visible state,
// items and tab stop. The window's rules read and write this state; the widgets follow it.
//
// A value that code puts into a check box, an option button or a list raises that control's click
// reaction, and text put into a text box raises its change reaction, once and before the code goes
// on, but only when the value really changed. A user's edit raises the same reactions. Maximum
// lengths limit typing only: code may put any text into a box.
//
// The focus is kept here too: the control that has it, and the leave and entry reactions that run
// when it moves. Moving the focus from inside a leave reaction makes the control that had just
// received it lose it again, whose own leave reaction then runs, as the window's checks expect.
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class frm_Properties;

namespace props {

// A control of the window by its name. Code takes the ids of the window's list (ctl::txtFieldName in
// PropertyControlIds.h), so a misspelt control does not compile; a name that comes from the window at
// run time (a widget's, a control row's) is made an id on purpose.
class ControlId {
  public:
    explicit ControlId(QString name) : name_(std::move(name)) {}
    bool isEmpty() const { return name_.isEmpty(); }
    const QString& name() const { return name_; }
    operator const QString&() const { return name_; }
    friend bool operator==(const ControlId& a, const ControlId& b) { return a.name_ == b.name_; }
    friend bool operator==(const ControlId& a, const QString& b) { return a.name_ == b; }

  private:
    QString name_;
};

enum class Kind {
    Label,       // a caption; "bordered" for a value shown read-only
    TextBox,     // one line, or several when multiLine
    CheckBox,    // value 0 unticked, 1 ticked
    Option,      // value 1 for the chosen option of its container
    List,        // a drop-down list that accepts only its items
    Combo,       // an editable combo box: its text is free, its items can be chosen
    Button,      // a command button
    ZoomButton,  // the small picture button beside a code box
    Frame,       // a container, with a caption unless borderless
    Page,        // a page of the tab strip (fraProperties(n))
    TabStrip,    // the field mode's tabs; listIndex is the selected tab minus one
    Image,       // the icon preview
};

struct ListItem {
    QString text;
    qint32 data = 0;
};

// Positions and sizes are in twips, relative to the container (the window for top-level controls).
struct Control {
    ControlId name{QString()};
    Kind kind = Kind::Label;
    ControlId container{QString()};  // the containing frame or page; empty for the window itself
    int left = 0, top = 0, width = 0, height = 0;
    int maxLength = 0;  // longest text that can be typed; 0 for no limit
    bool multiLine = false;
    bool bordered = false;
    bool bold = false;
    bool locked = false;  // read-only text box

    QString text;  // text of a box or combo; caption of a label, check box, option, frame or button
    int value = 0;
    bool enabled = true;
    bool visible = true;
    bool tabStop = true;
    QList<ListItem> items;
    int listIndex = -1;
    QString tag;
    // The image: the file of its picture ("" for none), and whether it fills its frame.
    QString picture;
    bool stretch = false;
    // The mouse pointer shown over the control (0 the default).
    int mousePointer = 0;

    // What the window attaches to the control where the layout declares it: its help context id (0:
    // none), its own check, run when it is left and before the window is applied (nullptr: none), and
    // whether it stays usable while the session is read-only (a look-up changes nothing).
    qint32 helpId = 0;
    bool (*check)(frm_Properties& w, const ControlId& pcCtrl) = nullptr;
    bool usableReadOnly = false;
};

// What changed of a control, for a view that shows it.
enum class Part { Text, Value, Enabled, Visible, Items, ListIndex, TabStop, Geometry, Picture, Font };

// Reactions the window's logic attaches to the controls.
enum class Reaction { Click, Change };

class PropertyControls {
  public:
    // The table of controls, in the window's control order.
    void define(std::vector<Control> controls);
    bool contains(const QString& name) const { return index_.contains(name); }
    // The control of that name; asking for a name the window does not have is a programming error
    // and answers with a scratch control that nothing shows.
    const Control& operator[](const ControlId& name) const;
    const std::vector<Control>& all() const { return controls_; }

    // --- values: each raises the control's reaction once when the value changed ------------------
    void setText(const ControlId& name, const QString& text);
    void setValue(const ControlId& name, int value);  // check box 0/1; option 1 chooses it
    void setListIndex(const ControlId& name, int index);
    // Sets the text of a list or combo without choosing an item and without a reaction: what an
    // editable combo shows when code selects an item of it.
    void setComboText(const ControlId& name, const QString& text);
    // Selects the tab; raises nothing (the window runs the tab logic itself).
    void setSelectedTab(int tab);
    int selectedTab() const;

    // --- state that raises nothing -----------------------------------------------------------------
    void setEnabled(const ControlId& name, bool enabled);
    void setVisible(const ControlId& name, bool visible);
    void setTabStop(const ControlId& name, bool tabStop);
    void setTag(const ControlId& name, const QString& tag);
    void setCaption(const ControlId& name, const QString& caption);  // a label's caption: no reaction
    void setGeometry(const ControlId& name, int left, int top, int width, int height);
    void setTop(const ControlId& name, int top);
    void setPicture(const ControlId& name, const QString& file);
    void setStretch(const ControlId& name, bool stretch);
    void setMousePointer(const ControlId& name, int pointer);
    void clearItems(const ControlId& name);  // also clears the selection and, for a list, its text
    void addItem(const ControlId& name, const QString& text, qint32 data);
    void removeItem(const ControlId& name, int index);

    // --- reading ------------------------------------------------------------------------------------
    QString text(const ControlId& name) const { return (*this)[name].text; }
    bool ticked(const ControlId& name) const { return (*this)[name].value != 0; }
    bool enabled(const ControlId& name) const { return (*this)[name].enabled; }
    bool visible(const ControlId& name) const { return (*this)[name].visible; }
    int listIndex(const ControlId& name) const { return (*this)[name].listIndex; }
    int itemCount(const ControlId& name) const { return int((*this)[name].items.size()); }
    // The page (1 to 7) that holds the control, inner frames included; 0 when it lies on none.
    int pageOf(const ControlId& name) const;
    // The names of the controls inside the container, at any depth.
    bool isInside(const ControlId& name, const ControlId& container) const;

    // The window's reactions; the model calls them after the change they follow.
    std::function<void(const ControlId& name, Reaction reaction)> onReaction;
    // A view follows the model through this.
    std::function<void(const Control& control, Part part)> onChanged;

    // --- focus ---------------------------------------------------------------------------------------
    // The control that has the focus ("" when none of the window's controls has it).
    const ControlId& activeControl() const { return active_; }
    // The focus moves to the control, by the user or by code: the control that had it loses it
    // (its leave reaction learns where the focus went), then the new one gets it, unless a leave
    // reaction moved the focus elsewhere meanwhile.
    void moveFocus(const ControlId& name);
    // Where the focus is, without running any reaction (a view that starts or a test that places it).
    void placeFocus(const ControlId& name) { active_ = name; }
    // The window's leave and entry reactions.
    std::function<void(const ControlId& lost, const ControlId& gained)> onLostFocus;
    std::function<void(const ControlId& gained)> onGotFocus;
    // A view that moves the real keyboard focus when code moves the model's.
    std::function<void(const ControlId& name)> onFocusMoved;

  private:
    Control& at(const QString& name);
    void changed(const Control& c, Part part) {
        if (onChanged) onChanged(c, part);
    }
    void react(const ControlId& name, Reaction reaction) {
        if (onReaction) onReaction(name, reaction);
    }

    std::vector<Control> controls_;
    QHash<QString, int> index_;
    Control scratch_;
    ControlId active_{QString()};
};

}  // namespace props
