#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace devserver {

// A scripted answer for a server session (zoom, runtime start, tools session, icon chooser): in a
// headless run the session handlers answer from this script instead of showing a window.
enum class SessionAnswerKind {
    Row,     // pick a row: value is its 1-based position in the order the session lists its rows
    Record,  // answer value as the returned record, literally
    Blank,   // answer a record of blanks
    Cancel,  // the user cancelled the session
    Error,   // the session call fails with the server error number in value
};

// The names of the kinds in the control library: "row", "record", "blank", "cancel", "error".
std::optional<SessionAnswerKind> sessionAnswerKindFromName(const QString& name);
QString sessionAnswerKindName(SessionAnswerKind kind);

struct SessionAnswer {
    QString session;  // the session code it answers; empty answers whichever session comes first
    SessionAnswerKind kind = SessionAnswerKind::Cancel;
    QString value;
};

class SessionScript {
  public:
    void push(const SessionAnswer& answer) { mAnswers.append(answer); }
    void clear() { mAnswers.clear(); }
    qsizetype size() const { return mAnswers.size(); }

    // Takes the first answer pushed for session (or for any session); nullopt when none is left, and
    // the session then answers as cancelled.
    std::optional<SessionAnswer> take(const QString& session);

  private:
    QList<SessionAnswer> mAnswers;
};

}  // namespace devserver
