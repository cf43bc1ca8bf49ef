#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// Shared pieces of the dictionary look-ups: the record sets of the set functions, rendered from the
// server's own dictionary (zz_dict_column), and the choice among the size variants of a label.
#include "engine/ServerErrors.h"

namespace devserver {

class Store;

// A set request that is not a whole number of records of its set.

// The columns of one record layout in buffer order, with the widths of the server's dictionary at a
// length factor.
class RecordSet {
  public:
    struct Column {
        QString name;
        int width = 0;  // characters, the length factor applied to multibyte columns
        bool multibyte = false;
        int offset = 0;  // where it begins in a record
    };

    // Throws StoreError when the layout has no columns.
    RecordSet(Store& store, const QString& layout, int lengthFactor);

    // A record at full width: every column at its width, a multibyte one followed by its terminator.
    int recordLength() const { return mRecordLength; }
    qsizetype columnCount() const { return mColumns.size(); }
    // The place of a column among the layout's; throws StoreError when the layout has none of the name.
    qsizetype columnIndex(const QString& name) const;
    // A column of a full-width request record, trailing blanks removed.
    QString requestValue(const QString& record, const QString& column) const;
    QStringView requestValue(QStringView record, qsizetype column) const;
    // One reply record: a plain column padded to its width, a multibyte text followed by Chr(1). A
    // value that does not fit its column is a fault of the data and throws StoreError.
    QString render(const QHash<QString, QString>& values) const;
    // The same, appended to reply, with the value of the i-th column of the layout from value(i).
    template <typename Value>
    void renderInto(QString& reply, Value&& value) const {
        for (qsizetype i = 0; i < mColumns.size(); ++i) appendColumn(reply, mColumns[i], value(i));
    }

  private:
    void appendColumn(QString& reply, const Column& column, QStringView value) const;

    QString mLayout;
    QList<Column> mColumns;
    int mRecordLength = 0;
};

// One size variant of a label.
struct LabelVariant {
    int length = 0;
    int height = 0;
    QString description;
};

// All variants of a label in a language and package, by length.
QList<LabelVariant> labelVariants(Store& store, const QString& language, const QString& package,
                                  const QString& code);

// The variant for a wanted size: the exact one, else the longest of that height not longer than wanted,
// else the shortest; nullopt when the label has no variant. Every function that answers a label for a
// size (get.label, get.label.set, the group labels) asks this one, so that a size shows the same text
// wherever the editor asks for it.
std::optional<LabelVariant> pickLabelVariant(const QList<LabelVariant>& variants, int length, int height);

}  // namespace devserver
