#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

#include "engine/Library_Actions.h"
#include "engine/Sessions.h"
#include "windows/WindowService.h"

// The server's side of the windows through which a person answers its sessions when it does not run
// headless: what each window shows, read from the database, and the answer made of what the person
// chose. Without the windows (their module could not be loaded) every one answers as cancelled.
namespace devserver {

struct ServerState;

// A session of start.zarn.session: a table picker for a zoom (a table and columns to return), a
// read-only view of the form for the runtime start (no table), a grid of the selected rows for the
// tools sessions (a table, nothing to return).
std::optional<SessionAnswer> askPerson(ServerState& server, const SessionRequest& request);
// Writes a text that a person typed and saved; throws StoreError when the database refuses it.
using WriteText = std::function<void(const QString& text)>;

// The documentation text of a field, to read.
void showDocument(ServerState& server, const QVariantList& documentKey);
// The documentation text of a field, to edit, and a plain text (a program script's source): each
// window stores what the person saves through write, and stays open while the database refuses it
// (see windows::WindowService::editText). True when a text was stored.
bool editDocument(ServerState& server, const QVariantList& documentKey, const WriteText& write);
bool editText(ServerState& server, const QString& title, const QString& text, const WriteText& write);
std::optional<SessionAnswer> chooseIcon(ServerState& server, const QString& group, const QStringList& icons,
                                        const QString& current);

// A session's rows as its windows list them, under its table's column names.
windows::Grid sessionGrid(const SessionRows& rows, const QString& title);
// The icons of a group with their pictures.
QList<windows::Icon> iconsWithPictures(ServerState& server, const QString& group, const QStringList& icons);
// The rows of the runtime view: the stored form's fields under their groups, for a session code
// (package, module and the form's code without its last character).
QList<QStringList> formViewRows(ServerState& server, const QString& sessionCode);
// The rows of a table whose leading columns equal the start record's non-blank values.
QList<QStringList> selectedRows(const SessionRows& rows, const QString& startRecord);

}  // namespace devserver
