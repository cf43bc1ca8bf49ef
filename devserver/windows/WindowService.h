#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QCoreApplication;

// Between the server's engine and its session windows. The engine reads what a window shows from
// the database and hands it over as plain texts; the windows show it and hand back what the person
// chose, knowing nothing else of the server. The server executable loads the windows from a module
// beside it the first time a person must answer, so that a server that shows no window never loads
// the widget libraries; the test programs link the windows instead.
namespace devserver::windows {

// Texts in rows under column headers, in a window with a title.
struct Grid {
    QString title;
    QStringList headers;
    QList<QStringList> rows;
};

struct Icon {
    QString name;
    QByteArray picture;  // the picture file's bytes; empty or unreadable: the icon shows without one
};

// Stores a text that a person typed in a window: answers empty when it is stored, else why it was
// refused, in words that say what to mend. It throws nothing.
using StoreText = std::function<QString(const QString& text)>;

// Closing a window, or its Cancel, answers nullopt.
class WindowService {
  public:
    virtual ~WindowService() = default;

    // A widget application in place of the plain one, which the caller has ended before; argc and
    // argv must outlive it. The caller owns it.
    virtual QCoreApplication* makeApplication(int& argc, char** argv) = 0;

    // The index into grid.rows of the row picked; opens at startRow, or at the last row when
    // startRow lies after every row.
    virtual std::optional<qsizetype> pickRow(const Grid& grid, qsizetype startRow) = 0;
    // Read only; returns when the person closes it.
    virtual void showGrid(const Grid& grid) = 0;
    // A text to read; returns when the person closes it.
    virtual void showText(const QString& title, const QString& text) = 0;
    // A text for a person to edit, stored by store when the person saves it. A text that store refuses
    // stays in the window with the cause, for the person to mend the cause and save again, or to drop
    // on purpose: closing the window then asks first. True when the text was stored; false when the
    // person closed the window before saving, or dropped the refused text.
    virtual bool editText(const QString& title, const QString& text, const StoreText& store) = 0;
    // The name of the icon chosen; opens at current when it is one of icons.
    virtual std::optional<QString> chooseIcon(const QString& title, const QList<Icon>& icons,
                                              const QString& current) = 0;
};

// The module: a file beside the server executable with one entry, which answers the windows when
// it was built against the same interface, else nullptr. Raised whenever WindowService changes.
inline constexpr int kInterfaceVersion = 2;
inline constexpr char kModuleFileName[] = "calvoro-devserver-windows.so";
inline constexpr char kModuleEntry[] = "calvoroDevserverWindows";
using ModuleEntry = WindowService* (*)(int interfaceVersion);

}  // namespace devserver::windows
