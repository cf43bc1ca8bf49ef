#pragma once
#include <QString>

// Texts read back from the server hold every double quote doubled; this undoes one level: each pair of
// adjacent double quotes, taken from the left without overlap, becomes one (three in a row give two).
QString gDD_CollapseDoubledQuotes(const QString& text);
