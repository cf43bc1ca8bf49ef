#pragma once
#include <QApplication>
#include <QString>
#include <QTest>
#include <QTreeView>

#include "editor/frm_Calvoro.h"
#include "properties/PropertiesDialog.h"
#include "properties/frm_Properties.h"

// Selects the node in the main window's tree and presses the properties key, as a user opens the
// property window; the window once it is shown and active, or nullptr.
inline PropertiesDialog* pressPropertiesKey(frm_Calvoro& window, const QString& key) {
    // The window manager gives the main window the activation back when the property window hides.
    QApplication::setActiveWindow(&window);
    QString k = key;
    window.SetFocusToNode(k);
    window.tvwGroups()->setFocus();
    QTest::keyClick(window.tvwGroups(), Qt::Key_F5, Qt::ControlModifier);
    if (!window.propertiesLoaded()) return nullptr;
    PropertiesDialog* dialog = window.properties().dialog();
    if (!dialog->isVisible() || !QTest::qWaitForWindowActive(dialog)) return nullptr;
    return dialog;
}
