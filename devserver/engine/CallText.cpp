/*
 * Turns call texts into a Call and Calls back into text, both in the one grammar. parseCallText
 * hands the text to a CallParser, whose methods share one cursor, mPos, that moves only forward;
 * the first method that cannot go on records its error and returns false up to run(), so the
 * cursor then marks where the parse stopped. Numbers enter a CallValue in canonical form, so equal
 * numbers compare equal and formatCallText writes them as they are. quoteText undoes what
 * parseText does to doubled quotes.
 */
#include "engine/CallText.h"

#include <limits>

namespace devserver {

namespace {

bool isAsciiLetter(QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// ASCII digits only, unlike QChar::isDigit, which also takes the digits of other scripts.
bool isDigit(QChar c) {
    return c >= '0' && c <= '9';
}
bool isNameStart(QChar c) {
    return isAsciiLetter(c) || c == '_';
}
bool isNamePart(QChar c) {
    return isNameStart(c) || isDigit(c) || c == '.';
}

// Returns from itself when no digit stands there, by which callers recognise an empty run.
qsizetype digitRunEnd(const QString& s, qsizetype from) {
    while (from < s.size() && isDigit(s[from])) ++from;
    return from;
}

// One pass over the text; every method either consumes what it expects or records why it cannot.
class CallParser {
  public:
    explicit CallParser(const QString& text) : mText(text) {}

    CallParseResult run() {
        Call call;
        if (!parseName(call.name) || !expect('(', "\"(\" expected after the function name")) return failure();
        if (!parseArguments(call.arguments)) return failure();
        // Even a blank behind the ")" is refused here, since blanks are skipped only around
        // arguments.
        if (mPos != mText.size()) {
            fail(QStringLiteral("text after the closing \")\""));
            return failure();
        }
        return CallParseResult{std::move(call), {}, mPos, mCanonical};
    }

  private:
    bool atEnd() const { return mPos >= mText.size(); }
    // The null character returned at the end matches nothing the parser looks for, so callers can
    // compare without an end check of their own.
    QChar peek() const { return atEnd() ? QChar() : mText[mPos]; }

    bool fail(const QString& why) {
        mError = why;
        return false;
    }
    CallParseResult failure() const { return CallParseResult{std::nullopt, mError, mPos}; }

    // On a mismatch mPos stays on the offending character, which failure() then reports.
    bool expect(char c, const char* why) {
        if (peek() != QLatin1Char(c)) return fail(QString::fromLatin1(why));
        ++mPos;
        return true;
    }

    void skipBlanks() {
        const qsizetype from = mPos;
        while (peek() == QLatin1Char(' ')) ++mPos;
        if (mPos != from) mCanonical = false;
    }

    bool parseName(QString& name) {
        if (!isNameStart(peek())) return fail("a function name expected");
        const qsizetype start = mPos;
        while (!atEnd() && isNamePart(peek())) ++mPos;
        name = mText.mid(start, mPos - start);
        return true;
    }

    bool parseArguments(QList<CallValue>& arguments) {
        // Tested before blanks are skipped: "f()" has no arguments, while "f( )" goes on into
        // parseArgument and fails at the ")". "f(1,)" fails there too.
        if (peek() == QLatin1Char(')')) {
            ++mPos;
            return true;
        }
        for (;;) {
            skipBlanks();
            CallValue value = CallValue::number(0);
            if (!parseArgument(value)) return false;
            arguments.append(std::move(value));
            skipBlanks();
            if (peek() == QLatin1Char(')')) {
                ++mPos;
                return true;
            }
            if (!expect(',', "\",\" or \")\" expected after an argument")) return false;
        }
    }

    bool parseArgument(CallValue& value) {
        if (peek() == QLatin1Char('"')) return parseText(value);
        if (peek() == QLatin1Char('-') || isDigit(peek())) return parseNumber(value);
        return fail("an argument expected: a text in double quotes or a number");
    }

    // The literal's end is found first, so that its value is made at its size in one piece: a
    // store's batch is one text of thousands of doubled quotes.
    bool parseText(CallValue& value) {
        const qsizetype start = ++mPos;  // behind the opening quote
        qsizetype pairs = 0;
        // Two quotes in a row are a pair and the search resumes behind both; a single one ends the
        // literal. In "a""b", with the opening quote at 0, start is 1, the pair is at 2 and 3, and
        // the closing quote at 5 leaves mPos at 6, so the literal is the 4 characters from 1 to 4.
        for (;;) {
            const qsizetype quote = mText.indexOf(QLatin1Char('"'), mPos);
            // mPos still stands behind the opening quote or the last pair, so that is the position
            // reported, not the end of the text.
            if (quote < 0) return fail("a text argument without its closing double quote");
            mPos = quote + 1;
            if (peek() != QLatin1Char('"')) break;
            ++pairs;
            ++mPos;
        }
        const QStringView literal = QStringView(mText).mid(start, mPos - 1 - start);
        if (pairs == 0) {
            value = CallValue::text(literal.toString());
            return true;
        }
        // Each pair yields one character: a""b has 4 characters and 1 pair, so a"b takes 3. The
        // loop must fill exactly this size, as the string starts uninitialized.
        QString text(literal.size() - pairs, Qt::Uninitialized);
        QChar* out = text.data();
        for (qsizetype i = 0; i < literal.size(); ++i) {
            *out++ = literal[i];
            if (literal[i] == QLatin1Char('"')) ++i;  // the second quote of a pair
        }
        value = CallValue::text(text);
        return true;
    }

    bool parseNumber(CallValue& value) {
        const qsizetype start = mPos;
        if (peek() == QLatin1Char('-')) ++mPos;
        qsizetype end = digitRunEnd(mText, mPos);
        if (end == mPos) return fail("digits expected in a number");
        mPos = end;
        if (peek() == QLatin1Char('.')) {
            end = digitRunEnd(mText, mPos + 1);
            if (end == mPos + 1) return fail("digits expected after the decimal point");
            mPos = end;
        }
        // The scan above accepts the same form as isDecimal, so the optional holds a value. The
        // two must change together.
        value = *CallValue::decimal(mText.mid(start, mPos - start));
        // The shortest form only leaves characters out.
        if (value.value().size() != mPos - start) mCanonical = false;
        return true;
    }

    // Only a reference, so the text must outlive the parser; in parseCallText the parser is a
    // temporary of one expression.
    const QString& mText;
    qsizetype mPos = 0;
    QString mError;
    bool mCanonical = true;
};

// The number in its shortest decimal form: no leading zeros, no trailing zeros of the fraction, no
// "-" before zero. digits must be in the grammar's form already.
QString canonicalDecimal(const QString& digits) {
    // Works on characters, not through a floating type, so no digits are lost. "-007.50" splits
    // into 007 and 50, which shrink to 7 and 5 and give "-7.5"; "-0.00" leaves 0 and an empty
    // fraction, so the sign is dropped and "0" remains.
    const bool negative = digits.startsWith(QLatin1Char('-'));
    QString body = negative ? digits.mid(1) : digits;
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? body : body.left(point);
    QString fraction = point < 0 ? QString() : body.mid(point + 1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    const bool zero = whole == QLatin1String("0") && fraction.isEmpty();
    QString result = (negative && !zero) ? QStringLiteral("-") : QString();
    result += whole;
    if (!fraction.isEmpty()) result += QLatin1Char('.') + fraction;
    return result;
}

// Digits are required on both sides of a point: "5." and ".5" are refused, as are "-" and an empty
// string.
bool isDecimal(const QString& digits) {
    qsizetype pos = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype end = digitRunEnd(digits, pos);
    if (end == pos) return false;
    if (end == digits.size()) return true;
    if (digits[end] != QLatin1Char('.')) return false;
    pos = end + 1;
    end = digitRunEnd(digits, pos);
    return end > pos && end == digits.size();
}

}  // namespace

CallValue CallValue::text(const QString& value) {
    return CallValue(Kind::Text, value);
}

CallValue CallValue::number(qint64 value) {
    return CallValue(Kind::Number, QString::number(value));
}

// The position counts from 0, the message from 1.
QString whyNoCall(const CallParseResult& parsed) {
    return QStringLiteral("it is no call name(arg,...): %1 at character %2")
        .arg(parsed.error, QString::number(parsed.position + 1));
}

std::optional<CallValue> CallValue::decimal(const QString& digits) {
    if (!isDecimal(digits)) return std::nullopt;
    return CallValue(Kind::Number, canonicalDecimal(digits));
}

std::optional<qint32> CallValue::toInt32() const {
    // The value is canonical, so "5.0" is held as "5" and passes as whole; a point left here means
    // a real fraction. Numbers beyond 64 bits clear ok below.
    if (!isNumber() || mValue.contains(QLatin1Char('.'))) return std::nullopt;
    bool ok = false;
    const qlonglong n = mValue.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(n);
}

QString CallValue::literal() const {
    return isText() ? quoteText(mValue) : mValue;
}

CallParseResult parseCallText(const QString& text) {
    return CallParser(text).run();
}

QString formatCallText(const QString& name, const QList<CallValue>& arguments) {
    QString text = name + QLatin1Char('(');
    // The 1 is for the ")", the 3 for an argument's two quotes and its comma. Inner quotes that
    // get doubled are not counted, so this is an estimate and the string may still grow.
    qsizetype length = text.size() + 1;
    for (const CallValue& argument : arguments) length += argument.value().size() + 3;
    text.reserve(length);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i > 0) text += QLatin1Char(',');
        text += arguments[i].literal();
    }
    return text + QLatin1Char(')');
}

QString quoteText(const QString& value) {
    QString quoted;
    quoted.reserve(value.size() + value.count(QLatin1Char('"')) + 2);
    quoted += QLatin1Char('"');
    qsizetype from = 0;
    // Copies up to and including each quote, then adds its double: a"b goes out as a", then ",
    // then the rest b after the loop.
    for (qsizetype quote = value.indexOf(QLatin1Char('"')); quote >= 0;
         quote = value.indexOf(QLatin1Char('"'), from)) {
        quoted += QStringView(value).mid(from, quote + 1 - from);
        quoted += QLatin1Char('"');
        from = quote + 1;
    }
    quoted += QStringView(value).mid(from);
    quoted += QLatin1Char('"');
    return quoted;
}

}  // namespace devserver
