#pragma once
// The widgets of the property window. They follow the control-state model of frm_Properties in both
// directions: a change of the model updates its widget, a user's edit, click, key or focus change
// goes to the model and the window's handlers. Every widget's objectName is its control name.
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include "properties/PropertyControls.h"

class frm_Properties;
class QMouseEvent;
class QTabBar;

class PropertiesDialog : public QDialog {
    Q_OBJECT
  public:
    PropertiesDialog(frm_Properties& window, QWidget* owner);
    ~PropertiesDialog() override;

    QWidget* widget() { return this; }
    QWidget* control(const QString& name) const { return widgets_.value(name); }
    QTabBar* tabBar() const { return tabBar_; }

    void showModeless();
    void processEvents();
    void applyWindowSize();
    void centre();
    void applyDefaultFont();
    void selectAll(const QString& name);
    void repaintLists();
    // Pixels of a length in twips at the screen's resolution.
    int pixels(int twips) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void build();
    QWidget* make(const props::Control& c, QWidget* parent);
    void connectUser(const props::Control& c, QWidget* w);
    void follow(const props::Control& c, props::Part part);
    void updateItems(const props::Control& c, QWidget* w);
    void updatePicture(const props::Control& c, QWidget* w);
    props::ControlId controlOf(QWidget* w) const;
    void onFocusChanged(QWidget* old, QWidget* now);
    // Moves the window's focus to the control, running the leave check of the box it comes from; false
    // when that check kept the focus in its box.
    bool moveFocusTo(const props::ControlId& name);
    // A press on the window that would give a control the focus: the leave check runs before the press is
    // delivered, whether or not the window is active; true when it kept the focus, and the press is not
    // delivered.
    bool pressRefused(const QMouseEvent& press);
    bool handleKey(QWidget* target, QKeyEvent* event);
    // Runs a handler of the window, guarded against the end of the program.
    void run(const std::function<void()>& handler);

    frm_Properties& window_;
    props::PropertyControls& model_;
    QHash<QString, QWidget*> widgets_;
    QHash<QWidget*, QString> names_;
    QTabBar* tabBar_ = nullptr;
    int updating_ = 0;  // the model is writing to the widgets: their signals are not the user's
    int focusing_ = 0;  // the model is moving the keyboard focus
};
