#pragma once
#include <QList>
#include <QString>
#include <optional>

// Call texts as the server reads and returns them: name(arg,arg,...).
//
// Grammar (strict):
//   call     := name "(" [ argument { "," argument } ] ")"      nothing before the name or after ")"
//   name     := letter-or-"_" { letter | digit | "." | "_" }    ASCII only
//   argument := { " " } ( text | number ) { " " }
//   text     := '"' { any character but '"' | '""' } '"'        a doubled quote stands for one quote
//   number   := [ "-" ] digit { digit } [ "." digit { digit } ]
// Blanks (the space character only) are tolerated around an argument, because the editor sends a few
// calls with ", " between arguments and " )" before the end. "( )" is not an empty argument list:
// a function without arguments is called as "name()". Anything else is a syntax error.
namespace devserver {

class CallValue {
  public:
    enum class Kind { Text, Number };

    static CallValue text(const QString& value);
    static CallValue number(qint64 value);
    // A decimal number in the grammar's form; nullopt when digits is not one.
    static std::optional<CallValue> decimal(const QString& digits);

    Kind kind() const { return mKind; }
    bool isText() const { return mKind == Kind::Text; }
    bool isNumber() const { return mKind == Kind::Number; }
    // A text's value (quotes undoubled), or a number's canonical decimal form.
    const QString& value() const { return mValue; }
    // A whole number within 32 bits; nullopt for a text, a fraction or a number out of range.
    std::optional<qint32> toInt32() const;
    // The argument as it stands in a returned call: a quoted literal, or the decimal number.
    QString literal() const;

    bool operator==(const CallValue&) const = default;

  private:
    CallValue(Kind kind, QString value) : mKind(kind), mValue(std::move(value)) {}
    Kind mKind;
    QString mValue;
};

struct Call {
    QString name;
    QList<CallValue> arguments;
};

struct CallParseResult {
    std::optional<Call> call;
    QString error;           // why the text is not a call, when call is empty
    qsizetype position = 0;  // where in the text the parse gave up
    // The text is the call's canonical text already (no blanks, every number in its shortest form):
    // a call whose arguments stay as they came can hand the text back as it is.
    bool canonical = false;
};

CallParseResult parseCallText(const QString& text);

// Why a text that did not parse is no call, in words: the parse's error and where it gave up.
QString whyNoCall(const CallParseResult& parsed);

// The canonical call text: name, "(", every argument as its literal, joined by "," without blanks, ")".
QString formatCallText(const QString& name, const QList<CallValue>& arguments);
inline QString formatCallText(const Call& call) {
    return formatCallText(call.name, call.arguments);
}

// A text as the literal of one argument: between double quotes, every inner double quote doubled.
QString quoteText(const QString& value);

}  // namespace devserver
