#pragma once
// The server functions behind the message and text services and the enumeration lists: the text of
// a message or question, a label, and the two dictionary sets get.domains and get.enum.set. Each
// wrapper writes its call text itself, makes exactly one call (get.label with length 0 makes none)
// and, when the call fails, leaves its by-reference parameters as they were.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

// get.message in library oqxdllextint: the text of a full message code ("qx" + "qvms0212") in the
// user's language, as the server hands it back (doubled quotes stay doubled, trailing blanks stay).
void gEXT_GetMessage(const QString& messageCode, QString& text);

// get.label: the label's description (doubled quotes made single), and the length and height the
// server found it at. 0 when the label was found, above 0 when the server has no such label, below 0
// when the call failed, which is no answer on the label. With length 0 nothing is asked: text becomes
// empty and the result is 0. b is passed and not written back.
// The answer of a call that failed, or answered none of its shape (no number, a reply without its text,
// length and height): its box named the call and what the server said, and the label may exist all the
// same.
constexpr qint32 kLabelCallFailed = -1;
// The answer of a call under which the server's database failed (its box said why): the label may well
// exist, and is no missing label.
constexpr qint32 kLabelDatabaseFailed = -2;
qint32 gEXT_GetLabel(const QString& package, const QString& labelCode, const QString& language, QString& text,
                     int16_t& length, int16_t& height, int16_t a, int16_t b);

// get.question.vrc: the text of a question (package and code without "qx") in the user's language.
// True when the server answered 0; an answer of another shape is told as a failed call.
bool gEXT_GetQuestionVrc(const QString& package, const QString& questionCode, int16_t mode, QString& text);

// The two dictionary sets: the buffer of request records is replaced by the server's reply. True when
// the server answered 0; after a failed call the buffer still holds the request.
bool gEXT_GetDomains(QString& buffer);
bool gEXT_GetEnumSet(QString& buffer);
// Their call texts, as the wrappers send them.
QString gEXT_DomainsCall(const QString& buffer);
QString gEXT_EnumSetCall(const QString& buffer);
