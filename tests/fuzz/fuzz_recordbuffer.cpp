// Record buffers as the server might send them, malformed ones included. The first byte picks a layout
// and the length factor; the rest is the buffer. Every record is read twice, once column by column at a
// running position and once by column name, and both readings must agree on every value and position.
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "core/mod_Global_State.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void registerAt(int16_t factor) {
    static int16_t registered = 0;
    if (registered == factor) return;
    giLengthFactor = factor;
    gZGLOB_InitTableLayouts();
    registered = factor;
}

bool trimmed(const QString& value) {
    return value.isEmpty() || (value.front() != QLatin1Char(' ') && value.back() != QLatin1Char(' '));
}

// Reads the record that begins at start and gives the start of the next one.
int32_t readRecord(const TableLayout& layout, const QString& buffer, int32_t start) {
    const QString record = buffer.mid(start - 1);
    int32_t pos = 1;
    for (const LayoutColumn& column : layout.columns) {
        const int32_t before = pos;
        const QString running = gZGLOB_GetColumnValueAt(layout.name, column.name, record, pos);
        int32_t next = 0;
        const QString named = gZGLOB_GetColumnValue(layout.name, column.name, record, next);
        require(pos > before);
        require(next == pos);
        require(named == running && named.isNull() == running.isNull());
        require(trimmed(running));
        require(column.dataType == kDataTypeMultibyte || !running.isNull());
    }
    return start + pos - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    registerAt(data[0] & 0x80 ? 2 : 1);
    const QList<TableLayout>& catalogue = gZGLOB_LayoutCatalogue();
    const TableLayout& layout = catalogue.at((data[0] & 0x7f) % catalogue.size());
    const QString buffer =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    for (int32_t start = 1; start <= buffer.size();) start = readRecord(layout, buffer, start);
    return 0;
}
